// Text of the deck as JOBNAM.json gives it: the bytes of KEY, from KEY_bytes_hex when the text is
// not UTF-8.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace velmo::testing {

inline std::string bytes_of(const nlohmann::json& o, const std::string& key) {
  if (!o.contains(key + "_bytes_hex")) return o.at(key).get<std::string>();
  const std::string hex = o.at(key + "_bytes_hex");
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace velmo::testing
