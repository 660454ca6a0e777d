/*
 * Edits one value into a fixed-width field under integer, fixed, exponent, general or alpha
 * descriptors. Reals are printed by snprintf with kGuard extra digits and then rounded by hand on
 * the digit string: round_significant serves the exponent and general forms, and fixed_text the
 * fixed form, both carrying through increment. non_finite handles NaN and infinities before any
 * rounding. pad_or_stars right-justifies the result, or fills the field with asterisks when it is
 * too wide.
 */
#include "base/fields.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmo {
namespace {

// Extra digits asked of printf beyond those kept, so that the rounding decision below sees the
// exact decimal expansion of the binary value (printf itself rounds only far behind).
constexpr int kGuard = 24;

// Text wider than w becomes w asterisks; shorter text is right-justified with leading blanks.
void pad_or_stars(std::string& out, std::string_view text, int w) {
  if (static_cast<int>(text.size()) > w) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  out.append(static_cast<std::size_t>(w) - text.size(), ' ');
  out.append(text);
}

// Increments a string of decimal digits; returns true when it overflowed ("99" -> "00").
bool increment(std::string& digits) {
  // Walks from the last digit: each 9 becomes 0 and carries left, and the first other digit takes
  // the increment and stops.
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return false;
    }
  }
  return true;
}

// |x| rounded to nsig significant digits: x ~ 0.d1d2..dn * 10^e10.  x must be finite, non-zero.
void round_significant(double ax, int nsig, std::string& digits, int& e10) {
  char buf[64];
  // For ax = 0.125 and nsig = 2, this prints "1.25000…e-01". The kept digits are "12", the next
  // digit 5 rounds them up to "13", and e10 = -1 + 1 = 0, giving 0.13.
  std::snprintf(buf, sizeof buf, "%.*e", nsig - 1 + kGuard, ax);
  std::string all;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') all += *p;
  int exp = std::atoi(p + 1);
  digits.assign(all, 0, static_cast<std::size_t>(nsig));
  bool up = all[static_cast<std::size_t>(nsig)] >= '5';
  // A carry out of every digit ("99" becoming "00") turns into "10", and the exponent is raised by
  // one so nsig digits are kept.
  if (up && increment(digits)) {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++exp;
  }
  e10 = exp + 1;
}

bool non_finite(std::string& out, double x, int w) {
  if (std::isnan(x)) {
    pad_or_stars(out, "NaN", w);
    return true;
  }
  if (std::isinf(x)) {
    pad_or_stars(out, x < 0 ? "-Infinity" : "Infinity", w);
    return true;
  }
  return false;
}

// Fixed-point text of x with d decimals, the leading "0" dropped when only that makes it fit.
std::string fixed_text(double x, int w, int d) {
  double ax = std::fabs(x);
  // The %f form of a double can need over 300 integer digits, hence 330 spare characters beside
  // the d + kGuard decimals.
  std::string buf(static_cast<std::size_t>(d + kGuard + 330), '\0');
  int n = std::snprintf(buf.data(), buf.size(), "%.*f", d + kGuard, ax);
  buf.resize(static_cast<std::size_t>(n));
  std::size_t point = buf.find('.');
  std::string ip = buf.substr(0, point);
  std::string fp = buf.substr(point + 1, static_cast<std::size_t>(d));
  // Only the first dropped digit decides the rounding; because ax is non-negative, this rounds
  // halves away from zero.
  bool up = buf[point + 1 + static_cast<std::size_t>(d)] >= '5';
  if (up) {
    std::string all = ip + fp;
    // For 9.99 with d = 1, "99" carries to "00" and gains a leading 1, so the parts split again as
    // "10" and "0", giving 10.0.
    if (increment(all)) all.insert(all.begin(), '1');
    ip = all.substr(0, all.size() - static_cast<std::size_t>(d));
    fp = all.substr(all.size() - static_cast<std::size_t>(d));
  }
  std::string text = (x < 0 ? "-" : "") + ip + "." + fp;
  // The leading zero is dropped only for a zero integer part, and only when the text is too wide
  // for w.
  if (static_cast<int>(text.size()) > w && ip == "0") text.erase(text.find('0'), 1);
  return text;
}

}  // namespace

void edit_int(std::string& out, long long v, int w) { pad_or_stars(out, std::to_string(v), w); }

void edit_fixed(std::string& out, double x, int w, int d) {
  if (non_finite(out, x, w)) return;
  pad_or_stars(out, fixed_text(x, w, d), w);
}

void edit_exp(std::string& out, double x, int w, int d, int scale) {
  if (non_finite(out, x, w)) return;
  // Significant digits written: d + 1 with a positive scale factor, d + k otherwise.
  int nsig = scale > 0 ? d + 1 : d + scale;
  // A non-positive digit count, or a scale above d + 1, leaves no valid form, so the field is all
  // asterisks.
  if (nsig < 1 || scale > d + 1) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  std::string digits(static_cast<std::size_t>(nsig), '0');
  int e10 = 0;
  if (x != 0) round_significant(std::fabs(x), nsig, digits, e10);
  std::string mant;
  if (scale > 0) {
    mant = digits.substr(0, static_cast<std::size_t>(scale)) + "." +
           digits.substr(static_cast<std::size_t>(scale));
  } else {
    mant = "0." + std::string(static_cast<std::size_t>(-scale), '0') + digits;
  }
  // A scale of k moves k digits before the point, so the printed exponent is e10 - k; zero prints
  // with exponent 0.
  int exp = x != 0 ? e10 - scale : 0;
  int aexp = std::abs(exp);
  char ebuf[8];
  // Exponents from 100 to 999 drop the E so the exponent still takes four characters; larger ones
  // star the field.
  if (aexp <= 99)
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exp < 0 ? '-' : '+', aexp);
  else if (aexp <= 999)
    std::snprintf(ebuf, sizeof ebuf, "%c%03d", exp < 0 ? '-' : '+', aexp);
  else {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  std::string text = (x < 0 ? "-" : "") + mant + ebuf;
  if (static_cast<int>(text.size()) > w && scale <= 0) text.erase(text.find('0'), 1);
  pad_or_stars(out, text, w);
}

void edit_gen(std::string& out, double x, int w, int d, int scale) {
  if (non_finite(out, x, w)) return;
  // Zero is written fixed with d - 1 decimals in w - 4 columns, followed by four blanks.
  if (x == 0) {
    pad_or_stars(out, fixed_text(x, w - 4, d - 1), w - 4);
    out.append(4, ' ');
    return;
  }
  std::string digits;
  int e10 = 0;
  round_significant(std::fabs(x), d, digits, e10);
  // A decimal exponent outside 0..d switches to the exponent form. Otherwise the value is fixed
  // with d - e10 decimals, so d significant digits show, and blanks fill the exponent's place.
  if (e10 < 0 || e10 > d) {
    edit_exp(out, x, w, d, scale);
    return;
  }
  pad_or_stars(out, fixed_text(x, w - 4, d - e10), w - 4);
  out.append(4, ' ');
}

void edit_alpha(std::string& out, std::string_view s, int w) {
  if (w == 0) {
    out.append(s);
    return;
  }
  // Text at least w long is cut to its first w characters rather than starred.
  if (static_cast<int>(s.size()) >= w) {
    out.append(s.substr(0, static_cast<std::size_t>(w)));
    return;
  }
  out.append(static_cast<std::size_t>(w) - s.size(), ' ');
  out.append(s);
}

}  // namespace velmo
