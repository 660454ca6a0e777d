// Output units: each Printer turns an edit-descriptor list and a list of values into records
// (lines) on one stream.  Values are ints, reals, texts, or spans of them, consumed in order.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "base/format.hpp"

namespace velmo {

// One value (or a run of values) of an output statement.
class FmtArg {
 public:
  enum class Kind : std::uint8_t { Int, Real, Text, Ints, Floats, Doubles };

  FmtArg(int v) : kind_(Kind::Int), i_(v) {}
  FmtArg(long v) : kind_(Kind::Int), i_(v) {}
  FmtArg(long long v) : kind_(Kind::Int), i_(v) {}
  FmtArg(float v) : kind_(Kind::Real), r_(v) {}
  FmtArg(double v) : kind_(Kind::Real), r_(v) {}
  FmtArg(std::string_view s) : kind_(Kind::Text), s_(s) {}
  FmtArg(const char* s) : kind_(Kind::Text), s_(s) {}
  FmtArg(const std::string& s) : kind_(Kind::Text), s_(s) {}
  FmtArg(std::span<const int> v) : kind_(Kind::Ints), p_(v.data()), n_(v.size()) {}
  FmtArg(std::span<const float> v) : kind_(Kind::Floats), p_(v.data()), n_(v.size()) {}
  FmtArg(std::span<const double> v) : kind_(Kind::Doubles), p_(v.data()), n_(v.size()) {}

  Kind kind() const { return kind_; }
  // Number of values this argument supplies.
  std::size_t count() const {
    return kind_ == Kind::Ints || kind_ == Kind::Floats || kind_ == Kind::Doubles ? n_ : 1;
  }
  bool is_int() const { return kind_ == Kind::Int || kind_ == Kind::Ints; }
  bool is_real() const {
    return kind_ == Kind::Real || kind_ == Kind::Floats || kind_ == Kind::Doubles;
  }
  long long int_at(std::size_t k) const {
    return kind_ == Kind::Int ? i_ : static_cast<const int*>(p_)[k];
  }
  double real_at(std::size_t k) const {
    switch (kind_) {
      case Kind::Floats: return static_cast<const float*>(p_)[k];
      case Kind::Doubles: return static_cast<const double*>(p_)[k];
      default: return r_;
    }
  }
  std::string_view text() const { return s_; }

 private:
  Kind kind_;
  long long i_ = 0;
  double r_ = 0;
  std::string_view s_;
  const void* p_ = nullptr;
  std::size_t n_ = 0;
};

class Printer {
 public:
  Printer() = default;
  explicit Printer(std::ostream* os) : os_(os) {}

  void attach(std::ostream* os) { os_ = os; }
  bool attached() const { return os_ != nullptr; }
  // Names the stream in the message of a failed write ("the output file "x.ful""); with
  // `flush_each` every record is written out at once (the console).
  void set_label(std::string label, bool flush_each) {
    label_ = std::move(label);
    flush_each_ = flush_each;
  }

  template <class... A>
  void write(const Format& f, const A&... values) {
    const std::array<FmtArg, sizeof...(A)> args{FmtArg(values)...};
    write_args(f, std::span<const FmtArg>(args.data(), args.size()));
  }
  void write_args(const Format& f, std::span<const FmtArg> args);

  // One record holding exactly this text.
  void line(std::string_view text);
  // Text already made of whole records, written as it stands.
  void raw(std::string_view text) {
    if (os_ != nullptr) os_->write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // Writes out what the stream holds; a failure throws OutputError like a failed record.
  void flush();

 private:
  // After each statement: a stream that failed throws OutputError naming the label.
  void check();

  std::ostream* os_ = nullptr;
  std::string rec_;
  std::string label_ = "an output stream";
  bool flush_each_ = false;
};

// The records of one output statement, each ended by '\n'.
template <class... A>
std::string format_records(const Format& f, const A&... values) {
  std::ostringstream os;
  Printer p(&os);
  p.write(f, values...);
  return os.str();
}
}  // namespace velmo
