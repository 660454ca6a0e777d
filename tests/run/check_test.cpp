// velmo --check: what it understood of a deck of each projectile, and a refused deck.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "run/check.hpp"
#include "support/golden_deck.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using velmo::testing::golden_deck;
using velmo::testing::TempDir;

// Runs check_deck on the deck in a fresh folder and returns its report with the folder path shown
// as "DIR". The status argument receives the return value. The file count of 1 requires that
// checking writes nothing beside velmo.dat.
std::string check(const std::string& deck, int& status) {
  TempDir dir;
  dir.write("velmo.dat", deck);
  std::ostringstream out;
  status = check_deck(dir.path(), out);
  EXPECT_EQ(dir.file_count(), 1u) << "no file written";
  std::string text = out.str();
  // The folder name varies from run to run.
  const std::size_t p = text.find(dir.path().string());
  // Only the first occurrence of the path is replaced.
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
    // With VELMO_UPDATE_GOLDEN=1 the expected file is rewritten from this run's text before being
    // read back, so the comparison then passes by construction.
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
  // Changes the projectile code of the target record from 2 to 4, outside the three accepted
  // values, so the deck must be refused.
  deck.replace(deck.find("2 26.0 56.0"), 11, "4 26.0 56.0");
  int status = -1;
  const std::string text = check(deck, status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("IPROJ 1 (neutron), 2 (proton) or 3 (alpha)"), std::string::npos) << text;
  EXPECT_NE(text.find("deck refused"), std::string::npos);
  EXPECT_EQ(text.find("deck accepted"), std::string::npos);
}

// The program's own option: its exit status and no event run (no output file).
TEST(Check, TheOptionChecksTheDeckOfTheFolderGiven) {
  TempDir dir;
  dir.write("velmo.dat", golden_deck("alpha"));
  // The binary and folder are single-quoted so the shell keeps spaces in them, and the console is
  // redirected into out.txt inside the same folder.
  const std::string cmd = std::string("'") + VELMO_BINARY + "' --check '" + dir.path().string() +
                          "' >'" + dir.path().string() + "/out.txt'";
  // std::system returns a wait status, and comparing it with 0 holds only for exit code 0 after a
  // normal exit.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_NE(dir.read("out.txt").find("deck accepted: 1 task, no event run"), std::string::npos);
  EXPECT_EQ(dir.file_count(), 2u) << "velmo.dat and the captured console only";
  dir.write("velmo.dat", "bad\ntitle\n9 1 0 0 1 0\n");
  // WEXITSTATUS takes the exit code out of the wait status returned by std::system.
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 1);
  EXPECT_NE(dir.read("out.txt").find("deck refused"), std::string::npos);
}

}  // namespace
}  // namespace velmo
