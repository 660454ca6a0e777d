/*
 * Builds an input-error message from the file, the line, what was expected and what was found,
 * then quotes the line's text; an empty found means the file ended before the value.
 */
#include "run/errors.hpp"

namespace velmo {

std::string InputError::compose(const std::string& file, int line, const std::string& text,
                                const std::string& expected, const std::string& found) {
  std::string msg = " ERROR in ";
  msg.append(file).append(", line ").append(std::to_string(line)).append(": expected ");
  msg.append(expected).append(", but ");
  if (found.empty()) return msg.append("the file ends before it");
  msg.append(found).append("\n line ").append(std::to_string(line)).append(" reads: \"");
  return msg.append(text).append("\"");
}

}  // namespace velmo
