/*
 * Builds the message texts of the input and output errors, and the shortest decimal form of a
 * number for messages.
 */
#include "base/errors.hpp"

#include <charconv>
#include <cstring>

namespace velmo {

std::string InputError::compose(const std::string& file, int line, const std::string& text,
                                const std::string& expected, const std::string& found) {
  std::string msg = " ERROR in ";
  msg.append(file).append(", line ").append(std::to_string(line)).append(": expected ");
  msg.append(expected).append(", but ");
  // An empty found means the file ended before the expected item, so no line text is quoted.
  if (found.empty()) return msg.append("the file ends before it");
  msg.append(found).append("\n line ").append(std::to_string(line)).append(" reads: \"");
  return msg.append(text).append("\"");
}

OutputError::OutputError(const std::string& file, const std::string& failed, int errnum)
    : std::runtime_error(file + " cannot be " + failed + ": " +
                         (errnum != 0 ? std::strerror(errnum) : "unknown reason")) {}

OutputError::OutputError(const std::string& file, const std::string& failed,
                         const std::string& reason)
    : std::runtime_error(file + " cannot be " + failed + ": " + reason) {}

std::string short_number(double v) {
  char buf[64];
  // to_chars without a precision gives the shortest text that reads back to the same value, so
  // 238.0 prints as 238; 64 characters hold any such text.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string short_number(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace velmo
