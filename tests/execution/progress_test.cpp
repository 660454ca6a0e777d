// The progress bar on standard error: drawn under a pseudo-terminal, absent when standard error is
// not a terminal; the console lines stay as they are.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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
  EXPECT_NE(out.text.find(" T0 = 62.0 MeV ["), std::string::npos) << out.text;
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

TEST(ProgressBar, NothingWhenStandardErrorIsNotATerminal) {
  TempDir dir;
  dir.write("velmo.dat", kDeck);
  const std::string cmd = "cd '" + dir.path().string() + "' && '" + VELMO_BINARY +
                          "' >console.txt 2>stderr.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(dir.read("stderr.txt"), "");
  EXPECT_EQ(dir.read("console.txt").find("events/s"), std::string::npos);
}

}  // namespace
}  // namespace velmo
