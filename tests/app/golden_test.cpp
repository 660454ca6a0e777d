// Golden-file tests: small fixed decks run through the whole program, and every output file
// compared byte for byte with the copy stored beside the deck in tests/results/golden/<deck>/.
//
// After a deliberate change of the physics or of a layout, rewrite the stored copies with
//   VELMO_UPDATE_GOLDEN=1 build/velmo_app_tests --gtest_filter='GoldenFiles.*'
// and review the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/driver.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using velmo::testing::TempDir;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The text output files of a folder: everything but the deck and the results file JOBNAM.json
// (which holds the wall time; tests/app/results_json_test.cpp checks it).
std::set<std::string> output_files(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name != "velmo.dat" && name != "README.md" && name[0] != '.' &&
        e.path().extension() != ".json")
      names.insert(name);
  }
  return names;
}

// Where two texts first differ: line number and both lines.
std::string first_difference(const std::string& got, const std::string& want) {
  std::istringstream g(got), w(want);
  std::string lg, lw;
  for (int n = 1;; ++n) {
    const bool more_g = static_cast<bool>(std::getline(g, lg));
    const bool more_w = static_cast<bool>(std::getline(w, lw));
    if (!more_g && !more_w) return "the line ends differ";
    if (more_g != more_w || lg != lw)
      return "line " + std::to_string(n) + ":\n  got:  \"" + (more_g ? lg : "<end of file>") +
             "\"\n  want: \"" + (more_w ? lw : "<end of file>") + "\"";
  }
}

bool updating() {
  const char* v = std::getenv("VELMO_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

void check_deck(const std::string& deck) {
  const fs::path golden = fs::path(VELMO_TEST_DIR) / "results" / "golden" / deck;
  TempDir dir;
  dir.write("velmo.dat", read_file(golden / "velmo.dat"));
  std::ostringstream console;
  ASSERT_EQ(run_velmo(dir.path(), console), 0) << console.str();
  const std::set<std::string> produced = output_files(dir.path());

  if (updating()) {
    for (const std::string& name : output_files(golden)) fs::remove(golden / name);
    for (const std::string& name : produced) fs::copy_file(dir.path() / name, golden / name);
    GTEST_SKIP() << "golden files of " << deck << " rewritten";
  }

  EXPECT_EQ(produced, output_files(golden)) << "the set of output files differs";
  for (const std::string& name : produced) {
    if (!fs::exists(golden / name)) continue;
    const std::string got = dir.read(name), want = read_file(golden / name);
    EXPECT_TRUE(got == want) << deck << "/" << name << " differs at "
                             << first_difference(got, want);
  }
}

// n + Fe-56 at 14 and 10 MeV: IREAC 3, ICOUL 1, INFDEN 11 (clusters), ISEL 11 (library and
// selection by emitted numbers), angular blocks N, P, A with windows at 0, 3, 178 and 180 degrees.
TEST(GoldenFiles, NeutronDeck) { check_deck("neutron"); }

// p + Fe-56 at 62 MeV with an optical-model value (ICSNON 3), then 30 MeV (back to BARASH):
// IREAC 2, ISEL 12 (library and selection by residual nuclei), blocks P and N.
TEST(GoldenFiles, ProtonDeck) { check_deck("proton"); }

// alpha + Al-27 at 40 MeV: IREAC 0 (one summed row), INFDEN 11, ISEL 11, blocks A and P.
TEST(GoldenFiles, AlphaDeck) { check_deck("alpha"); }

}  // namespace
}  // namespace velmo
