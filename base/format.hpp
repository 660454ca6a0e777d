// Edit-descriptor lists: the layouts of every record the program reads or writes.
//
// A list such as "(1X,' T0=',F7.1,' BONNE=',F5.3)" is parsed once into a tree of items; the output
// engine (printer.hpp) and the formatted reader (input.hpp) walk that tree.  Lists written in the
// code are parsed on first use and cached: write `"(1X,I5)"_f` (namespace velmo::literals).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct EditItem {
  enum class Kind : std::uint8_t {
    Text,   // 'literal'
    Skip,   // nX: n in w
    Tab,    // Tn: column n (1-based) in w
    Slash,  // /
    Scale,  // kP: k in w
    Int,    // Iw
    Fixed,  // Fw.d
    Exp,    // Ew.d
    Gen,    // Gw.d
    Alpha,  // Aw (w = 0: the value's own length)
    Group   // r( ... )
  };
  Kind kind = Kind::Text;
  int repeat = 1;
  int w = 0;
  int d = 0;
  std::string text;
  std::vector<EditItem> items;

  bool is_data() const {
    return kind == Kind::Int || kind == Kind::Fixed || kind == Kind::Exp || kind == Kind::Gen ||
           kind == Kind::Alpha;
  }
};

class Format {
 public:
  // Throws std::invalid_argument naming the offending position when the list is malformed.
  explicit Format(std::string_view list);

  const std::vector<EditItem>& items() const { return items_; }
  // Index of the top-level item at which output resumes when values remain after the final
  // closing parenthesis: the last top-level group, or the start of the list.
  std::size_t reversion() const { return reversion_; }
  bool has_data() const { return has_data_; }
  // Whether the items from the reversion point on take values (else reversion cannot place any).
  bool reversion_has_data() const { return reversion_has_data_; }
  const std::string& source() const { return source_; }

 private:
  std::string source_;
  std::vector<EditItem> items_;
  std::size_t reversion_ = 0;
  bool has_data_ = false;
  bool reversion_has_data_ = false;
};

// A string literal usable as a template argument, so that each list in the code is parsed once.
template <std::size_t N>
struct FormatText {
  char s[N];
  constexpr FormatText(const char (&a)[N]) { std::copy_n(a, N, s); }
};

template <FormatText T>
const Format& cached_format() {
  static const Format parsed(std::string_view(T.s, sizeof(T.s) - 1));
  return parsed;
}

namespace literals {
template <FormatText T>
const Format& operator""_f() {
  return cached_format<T>();
}
}  // namespace literals

}  // namespace velmo
