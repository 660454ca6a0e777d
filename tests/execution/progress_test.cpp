// The progress on standard error: the bar under a pseudo-terminal, a line per task when standard
// error is not a terminal, nothing with --quiet; the console lines stay as they are.  The task
// count and the time left for the run on a clock the test sets.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "execution/progress.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using velmo::testing::TempDir;

const std::string kDeck =
    "progress\n"
    "p + Fe-56 at 62 MeV\n"
    "1 1 0 0 1 0\n"
    "0.05 8.0 0.2 4 1\n"
    "1000\n"
    "2 26.0 56.0\n"
    "62.0\n";

struct Output {
  std::string text;
  int status = -1;
};

// Runs the program in `dir` with the arguments, every standard stream on a new pseudo-terminal.
Output run_on_terminal(const TempDir& dir, const std::vector<std::string>& args) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    std::vector<char*> argv{const_cast<char*>(VELMO_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VELMO_BINARY, argv.data());
    ::_exit(127);
  }
  Output out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child has gone
    out.text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(master);
  int st = 0;
  ::waitpid(pid, &st, 0);
  out.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

TEST(ProgressBar, DrawnOnATerminalAndClearedAtTheEndOfTheTask) {
  TempDir dir;
  dir.write("velmo.dat", kDeck);
  const Output out = run_on_terminal(dir, {});
  ASSERT_EQ(out.status, 0) << out.text;
  EXPECT_NE(out.text.find(" task 1 of 1, T0 = 62.0 MeV ["), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("events/s"), std::string::npos);
  EXPECT_NE(out.text.find("left"), std::string::npos);
  EXPECT_NE(out.text.find("\r\033[K"), std::string::npos) << "the bar is cleared";
  // The console's own echo line is there as a whole line.
  EXPECT_NE(out.text.find(" T0=   62.0 BONNE="), std::string::npos) << out.text;
}

TEST(ProgressBar, NothingWithQuietEvenOnATerminal) {
  TempDir dir;
  dir.write("velmo.dat", kDeck);
  const Output out = run_on_terminal(dir, {"--quiet"});
  ASSERT_EQ(out.status, 0) << out.text;
  EXPECT_EQ(out.text.find("events/s"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find(" T0=   62.0 BONNE="), std::string::npos) << out.text;
}

// A deck that writes its own progress lines (IPROGR = 1) on the terminal: they are the progress,
// whole lines that the bar would break up.
TEST(ProgressBar, TheDecksProgressLinesTakeItsPlaceOnTheSameTerminal) {
  TempDir dir;
  std::string deck = kDeck;
  deck.replace(deck.find("1 1 0 0 1 0"), 11, "1 1 1 0 1 0");
  dir.write("velmo.dat", deck);
  const Output out = run_on_terminal(dir, {});
  ASSERT_EQ(out.status, 0) << out.text;
  EXPECT_EQ(out.text.find("events/s"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find(" ******* EVENT    500\r\n"), std::string::npos) << out.text;
}

TEST(ProgressBar, ALinePerTaskWhenStandardErrorIsNotATerminalAndNoneWithQuiet) {
  TempDir dir;
  dir.write("velmo.dat", kDeck + "20.0\n");
  const std::string cmd =
      "cd '" + dir.path().string() + "' && '" + VELMO_BINARY + "' >console.txt 2>stderr.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string err = dir.read("stderr.txt");
  const std::size_t first = err.find("velmo: task 1 of 2 (T0 = 62.0 MeV): 1000 events in ");
  const std::size_t second = err.find("velmo: task 2 of 2 (T0 = 20.0 MeV): 1000 events in ");
  EXPECT_EQ(first, 0u) << err;
  EXPECT_NE(second, std::string::npos) << err;
  EXPECT_NE(err.find("; run ", first), std::string::npos) << "the time left after task 1: " << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_EQ(err.find('\r'), std::string::npos) << "no bar in a file";
  EXPECT_EQ(dir.read("console.txt").find("velmo: task"), std::string::npos);

  const std::string quiet = "cd '" + dir.path().string() + "' && '" + VELMO_BINARY +
                            "' --quiet >console.txt 2>stderr.txt";
  ASSERT_EQ(std::system(quiet.c_str()), 0);
  EXPECT_EQ(dir.read("stderr.txt"), "");
}

// A clock the test moves by hand.
struct FakeClock {
  ProgressBar::Clock::time_point now{};
  void at(double seconds) {
    now =
        ProgressBar::Clock::time_point{} + std::chrono::duration_cast<ProgressBar::Clock::duration>(
                                               std::chrono::duration<double>(seconds));
  }
  std::function<ProgressBar::Clock::time_point()> function() {
    return [this] { return now; };
  }
};

// Four tasks of 1000 events: the time left for the run is the events still to run at the run's
// rate so far (task 2 is twice as slow as task 1).
TEST(ProgressBar, TheLinesGiveTheTaskOfTheRunItsRateAndTheTimeLeftForTheRun) {
  FakeClock clock;
  std::ostringstream out;
  ProgressBar progress(&out, ProgressBar::Style::lines, clock.function());
  progress.start_run(4);
  const float energies[] = {20.0f, 40.0f, 60.0f, 80.0f};
  const double ends[] = {10.0, 30.0, 40.0, 50.0};
  double start = 0.0;
  for (int t = 0; t < 4; ++t) {
    clock.at(start);
    progress.start_task(energies[t], 1000);
    progress.update(500);  // no line between the ends of tasks
    clock.at(ends[t]);
    progress.finish_task(1000);
    start = ends[t];
  }
  EXPECT_EQ(out.str(),
            "velmo: task 1 of 4 (T0 = 20.0 MeV): 1000 events in 0:10, 100 events/s; run 0:30 "
            "left\n"
            "velmo: task 2 of 4 (T0 = 40.0 MeV): 1000 events in 0:20, 50 events/s; run 0:30 "
            "left\n"
            "velmo: task 3 of 4 (T0 = 60.0 MeV): 1000 events in 0:10, 100 events/s; run 0:13 "
            "left\n"
            "velmo: task 4 of 4 (T0 = 80.0 MeV): 1000 events in 0:10, 100 events/s\n");
}

// The bar of task 2 of 3, half done: the task's rate and time left, and the run's: 500 events of
// this task and 1000 of the last at the run's 1500 events in 20 s.
TEST(ProgressBar, TheBarShowsTheTaskOfTheRunAndTheTimeLeftForIt) {
  FakeClock clock;
  std::ostringstream out;
  ProgressBar progress(&out, ProgressBar::Style::bar, clock.function());
  progress.start_run(3);
  progress.start_task(20.0f, 1000);
  clock.at(10.0);
  progress.finish_task(1000);
  progress.start_task(62.0f, 1000);
  out.str("");
  clock.at(20.0);
  progress.update(500);
  const std::string bar = out.str();
  EXPECT_NE(bar.find("\r task 2 of 3, T0 = 62.0 MeV [##########----------]  50% 500/1000, "
                     "50 events/s, 0:10 left, run 0:20 left\033[K"),
            std::string::npos)
      << bar;
  out.str("");
  progress.clear();
  EXPECT_EQ(out.str(), "\r\033[K");
}

}  // namespace
}  // namespace velmo
