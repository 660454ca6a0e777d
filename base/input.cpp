/*
 * Splits a text file into records and converts their fields into the caller's variables. InputUnit
 * splits the whole content once, and every read takes records through next_record, which advances
 * the shared cursor next_ and throws InputError at end of file. line() and every message derive
 * the record number from that cursor. List-directed reads split records at blanks and commas and
 * fill the InTarget slots in order, noting numbers that look like decimal commas. Formatted reads
 * hand the records to FormattedRead, which walks the edit-descriptor tree by column. Both paths
 * check real texts with real_text and store them with store_real.
 */
#include "base/input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/errors.hpp"

namespace velmo {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Only an optional sign followed by at least one digit is accepted. strtoll then rejects values
// outside int: "3000000000" returns false and leaves v unchanged.
bool parse_int(std::string_view t, int& v) {
  std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  if (i == t.size()) return false;
  for (std::size_t k = i; k < t.size(); ++k)
    if (!is_digit(t[k])) return false;
  errno = 0;
  long long x = std::strtoll(std::string(t).c_str(), nullptr, 10);
  if (errno == ERANGE || x < INT_MIN || x > INT_MAX) return false;
  v = static_cast<int>(x);
  return true;
}

// Checks the form of a real constant ([sign] digits [. digits] [exponent]) and returns it in a
// form strtod understands (D exponents become E).  Empty on a malformed text.
std::string real_text(std::string_view t) {
  // The text is copied so that a D or lowercase exponent letter can be rewritten in place: "1.5D3"
  // becomes "1.5E3".
  std::string s(t);
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  // The mantissa needs a digit before or after the point, so "." and "+" are refused while ".5"
  // and "5." pass.
  if (digits == 0) return {};
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    s[i] = 'E';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return {};
  }
  // Anything left over, such as a second point or trailing letters, makes the text malformed.
  if (i != s.size()) return {};
  return s;
}

enum class Stored { Ok, NotReal, TooLarge };

// Stores a real text into a real target: NotReal when the target is not real, TooLarge when the
// value is beyond the target's precision (it would become infinite).
Stored store_real(const InTarget& t, std::size_t k, const std::string& text) {
  switch (t.kind()) {
    case InTarget::Kind::Float:
    case InTarget::Kind::Floats: {
      // strtof turns an overflow into infinity, which is reported rather than stored. A Floats
      // target receives element k; any other target receives element 0.
      const float v = std::strtof(text.c_str(), nullptr);
      if (!std::isfinite(v)) return Stored::TooLarge;
      static_cast<float*>(t.ptr())[t.kind() == InTarget::Kind::Floats ? k : 0] = v;
      return Stored::Ok;
    }
    case InTarget::Kind::Double: {
      const double v = std::strtod(text.c_str(), nullptr);
      if (!std::isfinite(v)) return Stored::TooLarge;
      *static_cast<double*>(t.ptr()) = v;
      return Stored::Ok;
    }
    default: return Stored::NotReal;
  }
}

// "'1e39' is beyond ...", for messages.
std::string too_large(std::string_view text, const InTarget& t) {
  std::string m = "\"";
  m.append(text).append("\" is beyond the range of ");
  return m.append(t.kind() == InTarget::Kind::Double
                      ? "a real (magnitude below 1.8e+308)"
                      : "a single-precision real (magnitude below 3.4e+38)");
}

// "'text' is not an integer", for messages.
std::string not_a(std::string_view text, const char* what) {
  std::string m = "\"";
  return m.append(text).append("\" is not ").append(what);
}

const char* kind_name(InTarget::Kind k) {
  switch (k) {
    case InTarget::Kind::Int: return "an integer";
    case InTarget::Kind::Text: return "a text";
    default: return "a real number";
  }
}

}  // namespace

// Splits at each '\n' and drops one trailing '\r', so CRLF files give the same records. "a\n"
// yields only "a", "a\n\n" yields "a" and "", and empty content yields no records.
InputUnit::InputUnit(std::string name, std::string_view content) : name_(std::move(name)) {
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view rec = content.substr(start, end - start);
    if (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
    records_.emplace_back(rec);
    start = end + 1;
  }
}

bool InputUnit::load(const std::filesystem::path& path, std::string name, InputUnit& out) {
  std::string text;
  if (!read_file(path, text)) return false;
  // out is assigned only after a successful read, so a failure leaves it as it was.
  out = InputUnit(std::move(name), text);
  return true;
}

bool InputUnit::read_file(const std::filesystem::path& path, std::string& text, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  // Folders are detected with fstat on the open descriptor; for a folder the read loop is skipped.
  const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  std::string read;
  char buf[1 << 14];
  int err = 0;
  while (!folder) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried. Any other error keeps its errno and stops the
    // loop, and a zero-byte read ends it as end of file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    read.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (folder) return fail("it is a folder, not a file");
  if (err != 0) return fail(std::strerror(err));
  text = std::move(read);
  return true;
}

bool InputUnit::read_text(std::string& record) {
  if (next_ >= records_.size()) return false;
  record = records_[next_++];
  return true;
}

// Before the first record there is nothing to step back over, so the cursor stays at 0.
void InputUnit::backspace() {
  if (next_ > 0) --next_;
}

bool InputUnit::rest_is_blank() const {
  for (std::size_t i = next_; i < records_.size(); ++i)
    if (records_[i].find_first_not_of(" \t") != std::string::npos) return false;
  return true;
}

void InputUnit::fail_eof(std::string_view expected) const {
  // End of file is reported against the record after the last one, e.g. record 4 of a three-record
  // file, with an empty record text.
  throw InputError(name_, static_cast<int>(records_.size()) + 1, "", std::string(expected), "");
}

void InputUnit::fail_text(std::string_view expected, std::string found) const {
  // next_ is the 1-based number of the record read last, so records_[next_ - 1] is its text. This
  // needs at least one record to have been read.
  throw InputError(name_, static_cast<int>(next_), records_[next_ - 1], std::string(expected),
                   std::move(found));
}

void InputUnit::refuse(int line, std::string_view expected, std::string found) const {
  // line is 1-based; at() throws std::out_of_range when it names no record.
  throw InputError(name_, line, records_.at(static_cast<std::size_t>(line - 1)),
                   std::string(expected), std::move(found));
}

const std::string& InputUnit::next_record(std::string_view expected) {
  if (next_ >= records_.size()) fail_eof(expected);
  return records_[next_++];
}

void InputUnit::read_list_targets(std::string_view expected, std::span<const InTarget> targets) {
  // Flatten the targets into (target, element) slots.
  std::size_t total = 0;
  // total counts slots, not targets: an int and a span of three floats give four.
  for (const auto& t : targets) total += t.count();
  std::size_t ti = 0, tk = 0;
  // advance steps to the next element of a Floats target, or to the next target once its last
  // element is filled.
  auto advance = [&] {
    if (++tk >= targets[ti].count()) {
      ++ti;
      tk = 0;
    }
  };
  // A record is consumed before any slot is checked, so a read with no targets still uses one
  // record.
  const std::string* rec = &next_record(expected);
  std::size_t pos = 0;
  bool after_value = false;  // a value was read and its separator not yet passed
  std::string_view last;     // the token of the last number read
  for (std::size_t filled = 0; filled < total;) {
    while (pos < rec->size() && is_blank((*rec)[pos])) ++pos;
    if (pos >= rec->size()) {
      // The end of a record is a blank: a value's separator may still follow on the next record,
      // so after_value stays as it is.
      rec = &next_record(expected);
      pos = 0;
      continue;
    }
    char c = (*rec)[pos];
    // A slash ends the read at once, and the variables not yet filled keep their values.
    if (c == '/') return;
    if (c == ',') {
      ++pos;
      // "1,,3" read into a, b, c leaves b untouched and sets c to 3.
      if (!after_value) {  // two separators in a row: a null value leaves the variable alone
        advance();
        ++filled;
      }
      after_value = false;
      continue;
    }
    std::size_t end = pos;
    // A token ends at a blank, comma or slash, so a text value cannot contain any of them.
    while (end < rec->size() && !is_blank((*rec)[end]) && (*rec)[end] != ',' && (*rec)[end] != '/')
      ++end;
    std::string_view tok(rec->data() + pos, end - pos);
    pos = end;
    const InTarget& t = targets[ti];
    if (t.kind() == InTarget::Kind::Int) {
      int v = 0;
      if (!parse_int(tok, v)) fail_text(expected, not_a(tok, kind_name(t.kind())));
      *static_cast<int*>(t.ptr()) = v;
    } else if (t.kind() == InTarget::Kind::Text) {
      *static_cast<std::string*>(t.ptr()) = std::string(tok);
    } else {
      std::string text = real_text(tok);
      Stored st = text.empty() ? Stored::NotReal : store_real(t, tk, text);
      if (st == Stored::NotReal) fail_text(expected, not_a(tok, kind_name(t.kind())));
      if (st == Stored::TooLarge) fail_text(expected, too_large(tok, t));
    }
    // A text value clears last, so the decimal-comma check below applies only when the final value
    // read was a number.
    last = t.kind() == InTarget::Kind::Text ? std::string_view() : tok;
    advance();
    ++filled;
    after_value = true;
  }
  // "14,5": the last number is followed at once by a comma and a digit, in the rest of the record
  // that is not read.
  if (!last.empty() && pos + 1 < rec->size() && (*rec)[pos] == ',' &&
      std::isdigit(static_cast<unsigned char>((*rec)[pos + 1]))) {
    std::size_t end = pos + 1;
    while (end < rec->size() && std::isdigit(static_cast<unsigned char>((*rec)[end]))) ++end;
    const SplitNumber split{line(), std::string(last) + rec->substr(pos, end - pos),
                            std::string(last)};
    // At most one split number is kept per record.
    if (split_numbers_.empty() || split_numbers_.back().line != split.line)
      split_numbers_.push_back(split);
  }
}

namespace {

class FormattedRead {
 public:
  FormattedRead(std::span<const InTarget> targets) : targets_(targets) {}

  // Items of the list applied to the record; false when the targets are all filled.
  template <class NextRecord, class Fail>
  bool exec(const std::vector<EditItem>& items, const std::string*& rec, NextRecord&& next,
            Fail&& fail) {
    // Only X, /, groups, A and F are handled. When the targets run out inside a repeat, false is
    // returned and unwinds every enclosing group.
    for (const EditItem& it : items) {
      switch (it.kind) {
        // X moves the column without checking the record length; take reads past the end as
        // blanks.
        case EditItem::Kind::Skip: col_ += static_cast<std::size_t>(it.w); break;
        case EditItem::Kind::Slash:
          // A slash moves to the next record, which throws at end of file, and restarts at column
          // 0.
          rec = &next();
          col_ = 0;
          break;
        case EditItem::Kind::Group:
          for (int r = 0; r < it.repeat; ++r)
            if (!exec(it.items, rec, next, fail)) return false;
          break;
        case EditItem::Kind::Alpha:
        case EditItem::Kind::Fixed:
          for (int r = 0; r < it.repeat; ++r) {
            if (ti_ >= targets_.size()) return false;
            std::string field = take(*rec, static_cast<std::size_t>(it.w));
            store(it, field, fail);
          }
          break;
        default: throw std::logic_error("input list: descriptor not usable for reading");
      }
    }
    return true;
  }

  bool done() const { return ti_ >= targets_.size(); }

 private:
  std::string take(const std::string& rec, std::size_t w) {
    // Columns past the end read as blanks, and a short tail is padded to w: column 6 of an
    // 8-character record with w = 5 gives 2 characters and 3 blanks.
    std::string f = col_ < rec.size() ? rec.substr(col_, w) : std::string();
    f.resize(w, ' ');
    col_ += w;
    return f;
  }

  template <class Fail>
  void store(const EditItem& it, const std::string& field, Fail&& fail) {
    // The slot is advanced before the field is converted.
    const InTarget& t = targets_[ti_];
    std::size_t k = tk_;
    if (++tk_ >= t.count()) {
      ++ti_;
      tk_ = 0;
    }
    if (it.kind == EditItem::Kind::Alpha) {
      if (t.kind() != InTarget::Kind::Text) throw std::logic_error("input list: A for a number");
      *static_cast<std::string*>(t.ptr()) = field;
      return;
    }
    // Fw.d: blanks are ignored; without a decimal point the digits carry d implied decimals.
    std::string s;
    for (char c : field)
      if (!is_blank(c)) s += c;
    // An all-blank field reads as zero.
    if (s.empty()) s.push_back('0');
    std::string text = real_text(s);
    if (text.empty()) fail(not_a(field, "a real number"));
    // With d implied decimals, F5.2 on "  123" gives "1.23". With "5", one digit is not more than
    // d, so d - 1 + 1 = 2 zeros go in front ("005") before the point is placed, giving "0.05".
    if (text.find('.') == std::string::npos && it.d > 0) {
      std::size_t mant_end = text.find('E');
      if (mant_end == std::string::npos) mant_end = text.size();
      std::size_t first = (text[0] == '+' || text[0] == '-') ? 1 : 0;
      std::size_t ndig = mant_end - first;
      std::size_t d = static_cast<std::size_t>(it.d);
      if (ndig <= d) {
        text.insert(first, d - ndig + 1, '0');
        mant_end += d - ndig + 1;
      }
      text.insert(mant_end - d, 1, '.');
    }
    Stored st = store_real(t, k, text);
    if (st == Stored::NotReal) throw std::logic_error("input list: F for a non-real variable");
    if (st == Stored::TooLarge) fail(too_large(field, t));
  }

  std::span<const InTarget> targets_;
  std::size_t ti_ = 0, tk_ = 0;
  std::size_t col_ = 0;
};

}  // namespace

void InputUnit::read_formatted_targets(const Format& f, std::string_view expected,
                                       std::span<const InTarget> targets) {
  // The first record is consumed before any descriptor applies, so a list that starts with / skips
  // that record.
  const std::string* rec = &next_record(expected);
  FormattedRead r(targets);
  auto next = [&]() -> const std::string& { return next_record(expected); };
  auto fail = [&](std::string found) { fail_text(expected, std::move(found)); };
  // exec's result is not needed, because done() tells whether every target received a field.
  r.exec(f.items(), rec, next, fail);
  // Running out of items with variables left means the list has fewer data fields than variables;
  // no reversion is applied when reading.
  if (!r.done())
    throw std::logic_error("input list " + f.source() + ": more variables than fields");
}

}  // namespace velmo
