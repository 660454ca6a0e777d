#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/deck.hpp"
#include "app/driver.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using velmo::testing::TempDir;

std::string deck(const std::string& job, const std::string& rec3, int khist,
                 const std::string& tasks) {
  return job + "\nDriver test\n" + rec3 + "\n0.05 10. 0.1 2 1\n" + std::to_string(khist) +
         "\n2 26. 56.\n" + tasks;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // Each search restarts one character after the last match, so overlapping matches are all
  // counted.
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(Driver, ThreeTaskGroupsGiveThreeEchoes) {
  TempDir dir;
  dir.write("velmo.dat", deck("run3", "1 1 0 0 1 0", 10, "20.0\n40.0\n62.0\n"));
  std::ostringstream console;
  EXPECT_EQ(run_velmo(dir.path(), console), 0);
  // Each task group echoes one " T0=" line, so three energies give three echoes.
  EXPECT_EQ(count(console.str(), " T0="), 3);
  EXPECT_NE(console.str().find("  T0=   62.0 BONNE=0.010 KHIST=    10\n  XPARAM=  0.100\n"),
            std::string::npos)
      << console.str();
}

TEST(Driver, ProgressLinesEvery500Events) {
  TempDir dir;
  dir.write("velmo.dat", deck("prog", "1 1 1 0 1 0", 1200, "20.0\n"));
  std::ostringstream console;
  ASSERT_EQ(run_velmo(dir.path(), console), 0);
  const std::string& c = console.str();
  EXPECT_EQ(count(c, "******* EVENT"), 3);
  // Progress lines appear at event 1 and at every multiple of 500 up to KHIST. With KHIST 1200
  // that is events 1, 500 and 1000: three lines.
  for (const char* line :
       {" ******* EVENT      1\n", " ******* EVENT    500\n", " ******* EVENT   1000\n"})
    EXPECT_NE(c.find(line), std::string::npos) << line;
}

TEST(Driver, OutputFileNamesFromAShortJobName) {
  TempDir dir;
  dir.write("velmo.dat", deck("ab", "1 1 0 0 1 0", 1, "20.0\n"));
  // File names pad the job name with blanks to eight characters. This stale file shows that an
  // existing output is truncated, not appended to.
  dir.write("ab      .ful", "old contents\n");
  std::ostringstream console;
  ASSERT_EQ(run_velmo(dir.path(), console), 0);
  for (const char* ext : {".sho", ".nnn", ".ppp", ".aaa", ".ful", ".mlt", ".lib", ".alp"})
    EXPECT_TRUE(dir.exists(std::string("ab      ") + ext)) << ext;
  EXPECT_TRUE(dir.exists("d2sdedo.7r"));
  EXPECT_EQ(dir.read("ab      .ful").find("old contents"), std::string::npos);  // replaced
}

TEST(Driver, RefusedRunsCreateNoOutputFiles) {
  {
    TempDir dir;
    std::ostringstream console;
    EXPECT_EQ(run_velmo(dir.path(), console), 1);
    EXPECT_NE(console.str().find("velmo.dat in the folder \"" + dir.path().string() +
                                 "\" cannot be read: No such file or directory\n"),
              std::string::npos)
        << console.str();
    EXPECT_EQ(dir.file_count(), 0u);
  }
  for (const std::string& job : {std::string("../x"), std::string("a\0b", 3), std::string("")}) {
    TempDir dir;
    dir.write("velmo.dat", job.empty() ? std::string() : deck(job, "1 1 0 0 1 0", 1, "20.0\n"));
    std::ostringstream console;
    EXPECT_EQ(run_velmo(dir.path(), console), 1);
    EXPECT_NE(console.str().find("velmo.dat, line 1"), std::string::npos) << console.str();
    // A refused job name stops the run before any output file is created.
    EXPECT_EQ(dir.file_count(), 1u) << "only velmo.dat";
  }
}

// The whole deck is read before any output file is opened: its error goes to the console alone.
TEST(Driver, DeckErrorGoesToTheConsoleBeforeAnyFileIsOpened) {
  TempDir dir;
  dir.write("velmo.dat", deck("bad", "1 1 0 0 1 0", 1, "20.0\n1\n"));  // IOPTIC 1, no CSOPTIC
  std::ostringstream console;
  EXPECT_EQ(run_velmo(dir.path(), console), 1);
  const std::string msg =
      " ERROR in velmo.dat, line 9: expected CSOPTIC (the optical-model nonelastic cross-section "
      "in barn, a real), but the file ends before it\n";
  EXPECT_EQ(console.str(), msg);
  EXPECT_EQ(dir.file_count(), 1u) << "only velmo.dat";
}

// Scripted statuses for the event loop.  Each call draws one random number, so that the serial
// run's count of draws numbers the calls (from 1, over the tasks of the run).
EventStatus status_3_at_40(const EventContext& ctx) {
  ctx.rng.RAN();
  const auto calls = ctx.rng.draws;
  // Multiples of 10 are tested before multiples of 15. So call 30 returns 1, call 45 returns 7,
  // call 40 returns 3, and every other call returns 2.
  return static_cast<EventStatus>(calls == 40 ? 3 : calls % 10 == 0 ? 1 : calls % 15 == 0 ? 7 : 2);
}

// Above 560 MeV per nucleon the nucleon-nucleon angular law holds its last tabulated shape, and
// the task says so on the console and in the main output.
TEST(Driver, NoticeAboveTheNucleonNucleonTable) {
  struct Case {
    std::string rec7, t0;
    bool notice;
  };
  const char* text =
      " NOTICE: T0=  1000.0 MeV (  1000.0 MeV per nucleon) lies above 560 MeV, the highest\n"
      "         energy of the nucleon-nucleon angular distribution: collisions above it use\n"
      "         the distribution of 560 MeV\n";
  // Whether the notice appears depends on the first field of rec7, not on T0 alone. At 1000 MeV
  // the notice appears for fields 2 and 1, but field 3 at 2000 MeV gives none.
  for (const Case& c : {Case{"2 26. 56.", "560.0", false}, Case{"2 26. 56.", "1000.0", true},
                        Case{"1 26. 56.", "1000.0", true}, Case{"3 26. 56.", "2000.0", false}}) {
    SCOPED_TRACE(c.rec7 + " at " + c.t0);
    TempDir dir;
    dir.write("velmo.dat",
              "nn\nNotice\n1 1 0 0 1 0\n0.05 10. 0.1 2 1\n5\n" + c.rec7 + "\n" + c.t0 + "\n");
    std::ostringstream console;
    ASSERT_EQ(run_velmo(dir.path(), console), 0) << console.str();
    EXPECT_EQ(count(console.str(), "NOTICE: T0="), c.notice ? 1 : 0) << console.str();
    EXPECT_EQ(count(dir.read("nn      .ful"), "NOTICE: T0="), c.notice ? 1 : 0);
    if (c.notice) {
      EXPECT_EQ(count(console.str(), text), 1) << console.str();
      EXPECT_EQ(count(dir.read("nn      .ful"), text), 1);
    }
  }
}

TEST(Driver, EventStatuses) {
  std::ostringstream console;
  RunContext ctx(console);
  ctx.deck = InputUnit("velmo.dat", deck("st", "1 1 0 0 1 0", 100, "20.0\n30.0\n"));
  // The header is read only after the job name, in the order the deck holds them.
  ctx.params.JOBNAM = read_job_name(ctx.deck);
  read_header(ctx.deck, ctx.params, ctx.fixed, ctx.console(), ctx.iout(), ctx.iout2());
  run_tasks(ctx, status_3_at_40);
  // Task 1 stops at event 40 (events 10, 20, 30 rejected, 15 and 30 unexpected: 5 in all);
  // task 2 echoes the shortened count and runs all 100 events again.
  EXPECT_NE(console.str().find("KHIST=    40"), std::string::npos) << console.str();
  // The count cut short in one task does not carry into the next, because KHIST returns to the
  // deck's value.
  EXPECT_EQ(ctx.params.KHIST, 100);
  // Task 2, calls 41..140: the ten multiples of 10 (50..140) and 45, 75, 105, 135.
  EXPECT_EQ(ctx.driver.NREJ, 14);
}

TEST(Driver, ResidualMassTable) {
  std::ostringstream console;
  RunContext ctx(console);
  ctx.deck = InputUnit("velmo.dat", deck("m", "1 1 0 0 1 0", 1, "20.0\n"));
  ctx.params.JOBNAM = read_job_name(ctx.deck);
  read_header(ctx.deck, ctx.params, ctx.fixed, ctx.console(), ctx.iout(), ctx.iout2());
  run_tasks(ctx, [](const EventContext&) { return EventStatus::done; });
  EXPECT_FLOAT_EQ(ctx.driver.AMASS(0, 0), 57.0f * 931.5016f);
  // Index pair (3,2) gives 52, which is 57 − 3 − 2, times the same factor as (0,0). The entry
  // falls by one unit for each step of either index.
  EXPECT_FLOAT_EQ(ctx.driver.AMASS(3, 2), 52.0f * 931.5016f);
  EXPECT_EQ(ctx.driver.AMASS(20, 1), ctx.driver.AMASS(1, 20));
}

}  // namespace
}  // namespace velmo
