/*
 * Parses an edit-descriptor list into a tree of EditItem values and finds where output reverts.
 * Parser is a recursive-descent reader that keeps one position in the text. parse_list requires an
 * opening parenthesis, parse_group_body collects items up to the matching closing one, and
 * parse_item recurses into it for nested groups. Any malformed spot throws std::invalid_argument
 * naming the 1-based position. Format's constructor then takes the last top-level group as the
 * reversion point and uses contains_data to ask whether the whole list, and the part from that
 * point on, take values.
 */
#include "base/format.hpp"

#include <cctype>
#include <stdexcept>

namespace velmo {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::vector<EditItem> parse_list() {
    skip_blanks();
    expect('(');
    auto items = parse_group_body();
    skip_blanks();
    if (pos_ != s_.size()) fail("text after the closing parenthesis");
    return items;
  }

 private:
  // Positions in messages are 1-based (pos_ + 1), so an error at the first character reports
  // position 1.
  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("edit-descriptor list \"" + std::string(s_) + "\": " + what +
                                " at position " + std::to_string(pos_ + 1));
  }

  void skip_blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  // Skipping blanks here allows blanks between any two tokens. The '\0' returned at the end of the
  // text is what parse_group_body reports as a missing ')'.
  char peek() {
    skip_blanks();
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }

  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  bool at_digit() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }

  // Only the first digit may follow blanks, because the loop reads s_ directly. The cap keeps v
  // within int: "100001" fails on its last digit.
  int number() {
    if (!at_digit()) fail("expected a number");
    long v = 0;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      v = v * 10 + (s_[pos_++] - '0');
      if (v > 100000) fail("number too large");
    }
    return static_cast<int>(v);
  }

  // Items up to and including the closing parenthesis of the current group.
  std::vector<EditItem> parse_group_body() {
    std::vector<EditItem> items;
    for (;;) {
      char c = peek();
      if (c == '\0') fail("missing ')'");
      if (c == ')') {
        ++pos_;
        return items;
      }
      // Commas only separate, so "(1X I5)" parses like "(1X,I5)", and empty entries such as ",,"
      // are skipped.
      if (c == ',') {
        ++pos_;
        continue;
      }
      parse_item(items);
    }
  }

  void parse_item(std::vector<EditItem>& items) {
    EditItem it;
    char c = peek();
    if (c == '\'' || c == '"') {
      it.kind = EditItem::Kind::Text;
      it.text = quoted(c);
      items.push_back(std::move(it));
      return;
    }
    if (c == '/') {
      ++pos_;
      it.kind = EditItem::Kind::Slash;
      items.push_back(std::move(it));
      return;
    }
    // A sign must be followed by a number and is kept only for P: "-2P" gives a Scale item with w
    // = -2, while "-2X" is refused below.
    int sign = 1;
    if (c == '-' || c == '+') {
      sign = c == '-' ? -1 : 1;
      ++pos_;
      if (!at_digit()) fail("expected a number after the sign");
    }
    bool counted = at_digit();
    // Without a leading number the count is 1, so "F7.1" stands once.
    int count = counted ? sign * number() : 1;
    // Descriptor letters are matched without regard to case.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
    if (c == 'P') {
      if (!counted) fail("P needs a scale factor");
      ++pos_;
      it.kind = EditItem::Kind::Scale;
      it.w = count;
      items.push_back(std::move(it));
      return;
    }
    if (sign < 0) fail("negative repeat count");
    if (counted && count == 0) fail("zero repeat count");
    if (c == 'X') {
      ++pos_;
      it.kind = EditItem::Kind::Skip;
      it.w = count;
      items.push_back(std::move(it));
      return;
    }
    if (c == '(') {
      ++pos_;
      it.kind = EditItem::Kind::Group;
      it.repeat = count;
      it.items = parse_group_body();
      items.push_back(std::move(it));
      return;
    }
    // T takes its column after the letter ("T10" gives w = 10), and a count before the letter is
    // refused.
    if (c == 'T') {
      if (counted) fail("T takes no repeat count");
      ++pos_;
      it.kind = EditItem::Kind::Tab;
      it.w = number();
      if (it.w < 1) fail("T column must be at least 1");
      items.push_back(std::move(it));
      return;
    }
    it.repeat = count;
    switch (c) {
      case 'I': it.kind = EditItem::Kind::Int; break;
      case 'F': it.kind = EditItem::Kind::Fixed; break;
      case 'E': it.kind = EditItem::Kind::Exp; break;
      case 'G': it.kind = EditItem::Kind::Gen; break;
      case 'A': it.kind = EditItem::Kind::Alpha; break;
      default: fail("unknown edit descriptor");
    }
    ++pos_;
    // A may omit its width (w = 0). Every other data descriptor needs a nonzero width, and F, E
    // and G also need ".d": "F7.1" gives w 7, d 1.
    if (it.kind == EditItem::Kind::Alpha) {
      it.w = at_digit() ? number() : 0;
    } else {
      it.w = number();
      if (it.w == 0) fail("zero field width");
      if (it.kind != EditItem::Kind::Int) {
        expect('.');
        it.d = number();
      }
    }
    items.push_back(std::move(it));
  }

  // The opening quote is skipped first. A doubled quote stands for one, so 'it''s' yields it's.
  std::string quoted(char q) {
    ++pos_;
    std::string out;
    for (;;) {
      if (pos_ >= s_.size()) fail("unterminated literal");
      char ch = s_[pos_++];
      if (ch == q) {
        if (pos_ < s_.size() && s_[pos_] == q) {
          out += q;
          ++pos_;
          continue;
        }
        return out;
      }
      out += ch;
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// Groups are searched at any depth, so a data descriptor nested inside them counts.
bool contains_data(const std::vector<EditItem>& items) {
  for (const auto& it : items) {
    if (it.is_data()) return true;
    if (it.kind == EditItem::Kind::Group && contains_data(it.items)) return true;
  }
  return false;
}

}  // namespace

Format::Format(std::string_view list) : source_(list) {
  items_ = Parser(list).parse_list();
  // The loop keeps the index of the last group. Without any top-level group reversion_ stays 0,
  // the start of the list.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].kind == EditItem::Kind::Group) reversion_ = i;
  has_data_ = contains_data(items_);
  // The tail from the reversion point is copied into a temporary vector so that contains_data
  // looks at that part only.
  reversion_has_data_ = contains_data(std::vector<EditItem>(
      items_.begin() + static_cast<std::ptrdiff_t>(reversion_), items_.end()));
}

}  // namespace velmo
