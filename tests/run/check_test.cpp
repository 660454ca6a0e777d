// velmo --check: what it understood of a deck of each projectile, and a refused deck.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "run/check.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using velmo::testing::TempDir;

std::string golden_deck(const std::string& projectile) {
  std::ifstream in(std::string(VELMO_TEST_DIR) + "/output/golden/" + projectile + "/velmo.dat");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string check(const std::string& deck, int& status) {
  TempDir dir;
  dir.write("velmo.dat", deck);
  std::ostringstream out;
  status = check_deck(dir.path(), out);
  EXPECT_EQ(dir.file_count(), 1u) << "no file written";
  std::string text = out.str();
  // The folder name varies from run to run.
  const std::size_t p = text.find(dir.path().string());
  if (p != std::string::npos) text.replace(p, dir.path().string().size(), "DIR");
  return text;
}

TEST(Check, TellsWhatItUnderstoodOfEachProjectilesDeck) {
  for (const char* projectile : {"neutron", "proton", "alpha"}) {
    int status = -1;
    const std::string text = check(golden_deck(projectile), status);
    EXPECT_EQ(status, 0) << text;
    const std::string expected =
        std::string(VELMO_TEST_DIR) + "/run/check/" + projectile + ".txt";
    const char* update = std::getenv("VELMO_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") std::ofstream(expected) << text;
    std::ifstream in(expected);
    std::ostringstream want;
    want << in.rdbuf();
    EXPECT_EQ(text, want.str()) << projectile;
  }
}

TEST(Check, ARefusedDeckEndsWithStatusOneAndTheMessage) {
  std::string deck = golden_deck("proton");
  deck.replace(deck.find("2 26.0 56.0"), 11, "4 26.0 56.0");
  int status = -1;
  const std::string text = check(deck, status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("IPROJ 1 (neutron), 2 (proton) or 3 (alpha)"), std::string::npos) << text;
  EXPECT_NE(text.find("deck refused"), std::string::npos);
  EXPECT_EQ(text.find("deck accepted"), std::string::npos);
}

}  // namespace
}  // namespace velmo
