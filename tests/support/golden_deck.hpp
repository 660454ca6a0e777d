// The deck of a golden-file run (tests/results/golden/PROJECTILE/velmo.dat) as text.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace velmo::testing {

inline std::string golden_deck(const std::string& projectile) {
  std::ifstream in(std::string(VELMO_TEST_DIR) + "/results/golden/" + projectile + "/velmo.dat");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace velmo::testing
