// velmo --check: what it understood of a deck of each projectile, and the verdict it shares with
// the run: a deck --check refuses, the run refuses before it touches the files of the last run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/check.hpp"
#include "app/driver.hpp"
#include "base/errors.hpp"
#include "execution/context.hpp"
#include "support/golden_deck.hpp"
#include "support/run_files.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using velmo::testing::golden_deck;
using velmo::testing::TempDir;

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
    const std::string expected = std::string(VELMO_TEST_DIR) + "/app/check/" + projectile + ".txt";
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

// The program's own option: its exit status and no event run (no output file).
TEST(Check, TheOptionChecksTheDeckOfTheFolderGiven) {
  TempDir dir;
  dir.write("velmo.dat", golden_deck("alpha"));
  const std::string cmd = std::string("'") + VELMO_BINARY + "' --check '" + dir.path().string() +
                          "' >'" + dir.path().string() + "/out.txt'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_NE(dir.read("out.txt").find("deck accepted: 1 task, no event run"), std::string::npos);
  EXPECT_EQ(dir.file_count(), 2u) << "velmo.dat and the captured console only";
  dir.write("velmo.dat", "bad\ntitle\n9 1 0 0 1 0\n");
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 1);
  EXPECT_NE(dir.read("out.txt").find("deck refused"), std::string::npos);
}

// A small deck whose run writes every output file: p + Fe-56 at 20 and 30 MeV, five events each.
const std::vector<std::string> kPrevious = {
    "prev",                                                           // 1
    "The last good run",                                              // 2
    "1 1 0 0 1 0",                                                    // 3
    "N  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0",        // 4
    "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0  80.0",  // 5
    "0.05 8.0 0.2 4 1",                                               // 6
    "5",                                                              // 7
    "2 26.0 56.0",                                                    // 8
    "20.0",                                                           // 9
    "30.0",                                                           // 10
};

// The deck of the last good run with line n (from 1) replaced by `text` (which may hold several).
std::string previous_with(int n, const std::string& text) {
  std::string deck;
  for (int i = 1; i <= static_cast<int>(kPrevious.size()); ++i)
    deck += (i == n ? text : kPrevious[static_cast<std::size_t>(i - 1)]) + "\n";
  return deck;
}

// Every file of a folder by name, the deck left out.
std::map<std::string, std::string> output_files(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename() != "velmo.dat")
      files[e.path().filename().string()] = velmo::testing::read_file(e.path());
  return files;
}

// Each physics model judges the target by its own range, names that range when it refuses it,
// and --check says which model accepts a target that only one of them accepts.
TEST(Check, EachModelJudgesTheTargetByItsOwnRange) {
  const std::string specified_range =
      "the model's range: a compound nucleus (target plus projectile) of 8 to 130 neutrons";
  const std::string improved_range =
      "the improved model's range: a compound nucleus (target plus projectile) of 6 to 130 "
      "neutrons";
  const std::string carbon_models =
      "models: ZT = 6 and AT = 12 with a proton: refused by the specified model, accepted by the "
      "improved model (--model improved)\n";
  struct Case {
    const char* target;
    bool improved;
    bool accepted;
    std::string says, models;  // in the output; models "" for no line of models
  } cases[] = {
      {"2 6.0 12.0", false, false, "holds 6 neutrons and 7 protons; " + specified_range,
       carbon_models},
      {"2 6.0 12.0", true, true, "deck accepted: 2 tasks", carbon_models},
      {"1 6.0 12.0", true, true, "deck accepted: 2 tasks",
       "models: ZT = 6 and AT = 12 with a neutron: refused by the specified model, accepted"},
      {"2 8.0 16.0", false, true, "deck accepted: 2 tasks", ""},
      {"2 5.0 10.0", true, false, "holds 5 neutrons and 6 protons; " + improved_range, ""},
      {"2 26.0 56.0", true, true, "deck accepted: 2 tasks", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("velmo.dat", previous_with(8, c.target));
    std::ostringstream out;
    const PhysicsModel model = c.improved ? PhysicsModel::improved_model() : PhysicsModel{};
    EXPECT_EQ(check_deck(dir.path(), out, nullptr, model), c.accepted ? 0 : 1) << out.str();
    const std::string text = out.str();
    EXPECT_NE(text.find(c.says), std::string::npos) << c.target << "\n" << text;
    if (c.models.empty())
      EXPECT_EQ(text.find("models:"), std::string::npos) << text;
    else
      EXPECT_NE(text.find(c.models), std::string::npos) << text;
  }
}

// The run judges the deck in the model of its command line: p + C-12 runs in the improved model
// and is refused, with no file written, in the specified one.
TEST(Check, TheRunJudgesTheTargetInItsModel) {
  TempDir dir;
  dir.write("velmo.dat", previous_with(8, "2 6.0 12.0"));
  const std::string run = std::string("'") + VELMO_BINARY + "' '" + dir.path().string() + "'";
  const std::string quiet = " >'" + dir.path().string() + "/out.txt' 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system((run + quiet).c_str())), 1);
  EXPECT_NE(dir.read("out.txt").find("holds 6 neutrons and 7 protons; the model's range"),
            std::string::npos)
      << dir.read("out.txt");
  EXPECT_EQ(dir.file_count(), 2u) << "velmo.dat and the captured console only";
  EXPECT_EQ(std::system((run + " --model improved" + quiet).c_str()), 0) << dir.read("out.txt");
  EXPECT_NE(dir.read("prev    .ful").find("PHYSICS MODEL: improved"), std::string::npos);
}

// Decks that --check refuses, and what its message says; the run must refuse each with the same
// message, before it opens a file.
TEST(Check, TheRunRefusesWhatCheckRefusesAndLeavesTheLastRunsFiles) {
  TempDir previous;
  previous.write("velmo.dat", previous_with(0, ""));
  std::ostringstream first, account;
  ASSERT_EQ(check_deck(previous.path(), account), 0) << account.str();
  ASSERT_EQ(run_velmo(previous.path(), first), EXIT_NORMAL) << first.str();
  const auto last_run = output_files(previous.path());
  ASSERT_EQ(last_run.size(), 10u);  // nine text files and the JSON document

  std::string long_list = "1 1 0 0 1 1";
  for (int i = 0; i < 101; ++i) long_list += "\n1 0 0";
  struct Case {
    const char* what;
    std::string deck;
    const char* says;
  } cases[] = {
      {"a job name with a path", previous_with(1, "../evil"), "the job name \"../evil \""},
      {"a job name with a slash", previous_with(1, "a/b"), "the job name \"a/b     \""},
      {"a blank job name", previous_with(1, "        "), "velmo.dat, line 1: the job name"},
      {"a job name of dots", previous_with(1, ". .."), "the job name \". ..    \""},
      {"a tab in the job name", previous_with(1, "a\tb"), "the job name \"a?b     \""},
      {"a control character", previous_with(1, "x\x01y"), "the job name \"x?y     \""},
      {"a delete character", previous_with(1, "x\x7f"), "the job name \"x?      \""},
      {"zone scheme 3", previous_with(6, "0.05 8.0 0.2 4 3"), "KZONESC = 3"},
      {"zone scheme -1", previous_with(6, "0.05 8.0 0.2 4 -1"), "KZONESC = -1"},
      {"a level-density divisor that overflows", previous_with(6, "0.05 1e-30 0.2 4 1"),
       "ALDDIV = 1e-30"},
      {"p + C-12", previous_with(8, "2 6.0 12.0"),
       "line 8: expected a target inside the model's range, but the compound nucleus of ZT = 6 "
       "and AT = 12 with a proton holds 6 neutrons and 7 protons; the model's range: "},
      {"n + Li-7", previous_with(8, "1 3.0 7.0"), "holds 5 neutrons and 3 protons"},
      {"n + U-238", previous_with(8, "1 92.0 238.0"), "holds 147 neutrons and 92 protons"},
      {"an optical cross-section that overflows", previous_with(10, "1\n1e38\n0"),
       "line 11: expected an optical-model cross-section CSOPTIC from 0 to 10000 barn"},
      {"an energy below the range", previous_with(10, "1.0e-7"), "but T0 = 1e-07"},
      {"a typo in the second task", previous_with(10, "3O.0"), "line 10: expected the incident"},
      {"a window narrower than its bound", previous_with(5, "    0.0  1E-4   5.0  10.0"),
       "the window 0 to 1e-05 MeV"},
      {"a selection list of 101 entries", previous_with(3, long_list),
       "expected a list of at most 100 selected reactions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, text] : last_run) dir.write(name, text);
    dir.write("velmo.dat", c.deck);
    const Verdict verdict = judge_deck(c.deck);
    EXPECT_FALSE(verdict.accepted);
    EXPECT_NE(verdict.message.find(c.says), std::string::npos) << verdict.message;
    std::ostringstream out, console;
    EXPECT_EQ(check_deck(dir.path(), out), 1);
    EXPECT_EQ(run_velmo(dir.path(), console), EXIT_STOP);
    // Both say it, and the run says nothing of a file.
    EXPECT_NE(out.str().find(verdict.message), std::string::npos) << out.str();
    EXPECT_NE(console.str().find(verdict.message), std::string::npos) << console.str();
    EXPECT_EQ(console.str().find("the message is in"), std::string::npos) << console.str();
    EXPECT_TRUE(output_files(dir.path()) == last_run) << "the last run's files changed";
  }
}

// A deck that cannot be read at all (missing, or a folder): the same message from both.
TEST(Check, TheRunAndCheckSayAlikeWhyADeckCannotBeRead) {
  for (const bool folder : {false, true}) {
    TempDir dir;
    if (folder) std::filesystem::create_directory(dir.path() / "velmo.dat");
    std::ostringstream out, console;
    EXPECT_EQ(check_deck(dir.path(), out), 1);
    EXPECT_EQ(run_velmo(dir.path(), console), EXIT_STOP);
    const std::string said = out.str();
    EXPECT_NE(said.find("velmo.dat in the folder \"" + dir.path().string() + "\" cannot be read: "),
              std::string::npos)
        << said;
    EXPECT_NE(console.str().find(said.substr(0, said.size() - 1)), std::string::npos)
        << console.str() << "\n"
        << said;
  }
}

// Any byte is a character of the title or the job name: --check accepts them as the run does.
TEST(Check, TextThatIsNotUtf8IsAccepted) {
  std::string deck = previous_with(1, "caf\xe9");
  deck.replace(deck.find("The last good run"), 17, "Title \xff\xfe \xe9");
  int status = -1;
  const std::string text = check(deck, status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_TRUE(judge_deck(deck).accepted);
}

// Every line of a text file, and every value of the JSON document (a "sigma" alone may be null:
// a value no event reached has none), is a finite number.
void expect_finite_results(const std::filesystem::path& dir) {
  for (const auto& [name, text] : output_files(dir)) {
    if (name.size() > 5 && name.substr(name.size() - 5) == ".json") {
      std::vector<std::string> nulls;
      auto walk = [&](auto&& self, const nlohmann::json& j, const std::string& path) -> void {
        if (j.is_null() && path.find("/sigma") == std::string::npos) nulls.push_back(path);
        if (j.is_object())
          for (const auto& [k, v] : j.items()) self(self, v, path + "/" + k);
        if (j.is_array())
          for (const auto& v : j) self(self, v, path);
      };
      walk(walk, nlohmann::json::parse(text), "");
      EXPECT_TRUE(nulls.empty()) << name << ": " << nulls.size() << " non-finite values, "
                                 << nulls.front();
      continue;
    }
    EXPECT_EQ(text.find("Infinity"), std::string::npos) << name;
    EXPECT_EQ(text.find("NaN"), std::string::npos) << name;
  }
}

// The corners of what the deck reader accepts: each reaches the model's tables and results as
// finite numbers.  The level densities grow fastest for the smallest divisor, the heaviest nuclei
// and the highest energy; the results per MeV are largest for the smallest energy (the narrowest
// spectrum bins), the largest optical cross-section and the narrowest energy window.
TEST(Check, TheCornersOfTheRangeGiveFiniteTablesAndResults) {
  for (const std::string target : {"1 109.0 238.0", "2 109.0 238.0", "3 112.0 240.0", "1 8.0 15.0"})
    for (const float t0 : {T0MIN, T0MAX})
      for (const float alddiv : {ALDDIV_MIN, ALDDIV_MAX}) {
        std::string deck = previous_with(6, "0.0 " + short_number(alddiv) + " 0.2 4 1");
        deck.replace(deck.find("2 26.0 56.0\n20.0\n30.0"), 21, target + "\n" + short_number(t0));
        SCOPED_TRACE(deck);
        int prepared = 0;
        DeckAccount account;
        account.task = [&](const RunContext& ctx, int) {
          ++prepared;
          ASSERT_GT(ctx.evap.K, 0) << "the task is prepared as the run prepares it";
          for (int j = 1; j <= 6; ++j) {
            ASSERT_GT(ctx.evap.RHOLEV(NLEV, j), 0.0);
            for (int m = 1; m <= NLEV; ++m) ASSERT_TRUE(std::isfinite(ctx.evap.RHOLEV(m, j))) << m;
            for (int k = 1; k <= NBIN; ++k) ASSERT_TRUE(std::isfinite(ctx.evap.WIDTH(k, j))) << k;
          }
        };
        const Verdict v = judge_deck(deck, account);
        EXPECT_TRUE(v.accepted) << v.message;
        EXPECT_EQ(prepared, 1);
      }

  // Runs of a few events at the lowest energy.
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "%5s", short_number(WINDOW_MIN_WIDTH).c_str());
  for (const std::string target : {"2 26.0 56.0", "1 26.0 56.0", "3 13.0 27.0", "2 82.0 208.0"}) {
    SCOPED_TRACE(target);
    std::string deck = previous_with(5, "    0.0 " + std::string(narrow) + "   5.0  10.0");
    deck.replace(deck.find("1 1 0 0 1 0"), 11, "1 3 0 0 1 0");
    deck.replace(deck.find("0.05 8.0"), 8, "0.0 " + short_number(ALDDIV_MIN));
    deck.replace(deck.find("5\n2 26.0 56.0\n20.0\n30.0"), 24,
                 "50\n" + target + "\n" + short_number(T0MIN) + "\n1\n" +
                     short_number(CSOPTIC_MAX) + "\n0");
    TempDir dir;
    dir.write("velmo.dat", deck);
    std::ostringstream console;
    ASSERT_EQ(run_velmo(dir.path(), console), EXIT_NORMAL) << deck << console.str();
    expect_finite_results(dir.path());
  }
}

// A deck the program accepts but most likely not as its writer meant it: --check says so with a
// warning naming the line (status 0), and says nothing for the same deck written as meant.
TEST(Check, WarnsOfWhatAnAcceptedDeckDoesUnlikeItsWriterMeant) {
  const std::string header =
      "warn\n"
      "p + Cu-63\n"
      "1 1 0 0 1 0\n"
      "0.05 8.0 0.2 4 1\n"
      "10\n"
      "2 29.0 63.0\n";
  struct Case {
    const char* name;
    std::string tasks;
    const char* warning;  // nullptr: none
  };
  const Case cases[] = {
      {"a line after NEXTT0 0", "20.0\n0\n0\n30.0\n",
       "velmo.dat, line 10: 1 line after the last task"},
      {"lines after a T0 of 0", "20.0\n0.0\n30.0\n\n40.0\n",
       "velmo.dat, line 9: 2 lines after the last task"},
      {"a T0 of 0 and blank lines end the deck", "20.0\n0.0\n\n", nullptr},
      {"blank lines after the last task", "20.0\n\n  \n", nullptr},
      {"a task below 14 MeV first: Chatterjee carried to 15 MeV", "10.0\n15.0\n",
       "task 2 (T0 = 15 MeV) is normalised by Chatterjee systematics (ICSNON 4), carried over from "
       "task 1 (T0 = 10 MeV); as the first task it would be normalised by Barashenkov systematics "
       "(ICSNON 1)"},
      {"a task below 14 MeV last", "15.0\n10.0\n", nullptr},
      {"Chatterjee dropped again above 50 MeV", "10.0\n60.0\n20.0\n", nullptr},
      {"a decimal comma", "14,5\n", "velmo.dat, line 7: \"14,5\" is read as 14"},
      {"a comma and a blank before a comment", "14.5, 2 comment\n", nullptr},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string text = check(header + c.tasks, status);
    EXPECT_EQ(status, 0) << c.name << "\n" << text;
    if (c.warning == nullptr)
      EXPECT_EQ(text.find("warning:"), std::string::npos) << c.name << "\n" << text;
    else
      EXPECT_NE(text.find(std::string("warning: ") + c.warning), std::string::npos)
          << c.name << "\n"
          << text;
  }
  // Values separated by commas are no decimal comma.
  std::string commas = header + "20.0\n";
  commas.replace(commas.find("1 1 0 0 1 0"), 11, "1,1,0,0,1,0");
  int status = -1;
  EXPECT_EQ(check(commas, status).find("warning:"), std::string::npos);
}

}  // namespace
}  // namespace velmo
