// Runs that fail, are interrupted or meet another run: the status says so, a message names the
// cause, and every task finished before stays complete in every file.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run/driver.hpp"
#include "run/errors.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using velmo::testing::TempDir;

const char* kFiles[] = {".sho", ".nnn", ".ppp", ".aaa", ".ful", ".mlt", ".lib", ".alp"};

// p + Pb-208 with neutron spectra, tasks at the energies given.
std::string deck(const std::string& job, int khist, const std::string& tasks,
                 const std::string& rec5 = "0.05 8.0 0.2 4 1",
                 const std::string& rec3 = "1 1 0 0 1 0") {
  return job + "\nFailure test\n" + rec3 + "\n"
               "N  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0\n"
               "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0 100.0\n" +
         rec5 + "\n" + std::to_string(khist) + "\n2 82.0 208.0\n" + tasks;
}

// The program run in `dir` as a child process with its console on a pipe; `fsize` limits the
// size of every file it writes (0: no limit).
struct Child {
  pid_t pid = -1;
  int console = -1;

  Child(const std::filesystem::path& dir, rlim_t fsize = 0, const char* stdout_path = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(90);
      if (stdout_path != nullptr) {
        int fd = open(stdout_path, O_WRONLY);
        if (fd < 0) _exit(91);
        dup2(fd, 1);
      } else {
        dup2(fds[1], 1);
      }
      dup2(fds[1], 2);
      close(fds[0]);
      if (fsize > 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl {fsize, fsize};
        setrlimit(RLIMIT_FSIZE, &rl);
      }
      execl(VELMO_BINARY, VELMO_BINARY, static_cast<char*>(nullptr));
      _exit(92);
    }
    close(fds[1]);
    console = fds[0];
  }
  ~Child() {
    if (console >= 0) close(console);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Console text up to and including the n-th line that holds `what` (all of it at the end).
  std::string read_until(const std::string& what, int n, std::string text = {}) {
    char buf[4096];
    for (;;) {
      int seen = 0;
      for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        if (++seen == n) return text;
      const ssize_t got = read(console, buf, sizeof buf);
      if (got <= 0) return text;
      text.append(buf, static_cast<std::size_t>(got));
    }
  }
  // The exit status (128 + N after signal N).
  int wait() {
    int st = 0;
    waitpid(pid, &st, 0);
    pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
};

// An event routine that stops the run with its message in the main output.
int stop_in_the_event(RunContext& ctx) {
  ctx.iout().line(" THE EVENT STOPS THE RUN");
  throw RunStop("the event stops the run");
}

TEST(RunFailures, AWriteFailureEndsTheRunWithItsOwnStatus) {
  // Every file limited to 20000 bytes: the .ful file outgrows it in the first task.
  TempDir dir;
  dir.write("velmo.dat", deck("full", 200, "20.0\n"));
  Child run(dir.path(), 20000);
  const std::string console = run.read_until("\n", 1000000);
  EXPECT_EQ(run.wait(), EXIT_OUTPUT_FAILED) << console;
  EXPECT_NE(console.find(" ERROR: the output file \"full    .ful\" cannot be written: File too large"),
            std::string::npos)
      << console;
  // A console that cannot be written: the message reaches standard error.
  TempDir dir2;
  dir2.write("velmo.dat", deck("devfull", 10, "20.0\n"));
  Child to_full(dir2.path(), 0, "/dev/full");
  const std::string err = to_full.read_until("\n", 1000000);
  EXPECT_EQ(to_full.wait(), EXIT_OUTPUT_FAILED);
  EXPECT_NE(err.find("the console cannot be written: No space left on device"), std::string::npos)
      << err;
  // A console pipe closed after the first line (velmo | head -1): the same status, and the
  // message is in the .ful file, which is written out.
  TempDir dir3;
  dir3.write("velmo.dat", deck("pipe", 20000, "20.0\n", "0.05 8.0 0.2 4 1", "1 1 1 0 1 0"));
  Child piped(dir3.path());
  piped.read_until("\n", 1);
  close(piped.console);
  piped.console = -1;
  EXPECT_EQ(piped.wait(), EXIT_OUTPUT_FAILED);
  EXPECT_NE(dir3.read("pipe    .ful").find(" ERROR: the console cannot be written: Broken pipe"),
            std::string::npos);
}

TEST(RunFailures, ASignalInTheSecondTaskKeepsTheFirstComplete) {
  TempDir one, two;
  one.write("velmo.dat", deck("sig", 20000, "20.0\n"));
  two.write("velmo.dat", deck("sig", 20000, "20.0\n100.0\n"));
  std::ostringstream ref_console;
  ASSERT_EQ(run_velmo(one.path(), ref_console), EXIT_NORMAL);

  Child run(two.path());
  std::string console = run.read_until(" T0=", 2);  // the echo of the second task
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  console = run.read_until("\n", 1000000, console);
  EXPECT_EQ(run.wait(), 128 + SIGTERM) << console;
  const std::string says = " Run interrupted by SIGTERM at event ";
  ASSERT_NE(console.find(says), std::string::npos) << console;
  EXPECT_NE(console.find(" of task 2 (T0 = 100 MeV): this task is abandoned"), std::string::npos)
      << console;
  for (const char* ext : kFiles) {
    const std::string name = std::string("sig     ") + ext;
    const std::string ref = one.read(name), got = two.read(name);
    EXPECT_EQ(got.substr(0, ref.size()), ref) << name;
  }
  EXPECT_EQ(two.read("d2sdedo.7r").substr(0, one.read("d2sdedo.7r").size()),
            one.read("d2sdedo.7r"));
  EXPECT_NE(two.read("sig     .ful").find(says), std::string::npos);
}

TEST(RunFailures, ASecondRunInTheFolderIsRefused) {
  TempDir dir;
  dir.write("velmo.dat", deck("lock", 20000, "20.0\n20.0\n20.0\n20.0\n"));
  Child first(dir.path());
  first.read_until(" T0=", 1);
  const std::string ful_before = dir.read("lock    .ful");
  std::ostringstream console;
  EXPECT_EQ(run_velmo(dir.path(), console), EXIT_FOLDER_BUSY);
  EXPECT_NE(console.str().find("another velmo run is using the folder " + dir.path().string()),
            std::string::npos)
      << console.str();
  EXPECT_GE(dir.read("lock    .ful").size(), ful_before.size());  // not emptied by the second
  kill(first.pid, SIGKILL);  // a dead run leaves the folder free
  first.wait();
  dir.write("velmo.dat", deck("lock", 5, "20.0\n"));
  std::ostringstream again;
  EXPECT_EQ(run_velmo(dir.path(), again), EXIT_NORMAL) << again.str();
}

TEST(RunFailures, NothingOutsideTheRunsOwnFilesIsTouched) {
  // A symbolic link of an output file's name is not followed, and since one file cannot be
  // opened, none of the others is emptied.
  TempDir dir, outside;
  outside.write("precious", "keep me\n");
  dir.write("velmo.dat", deck("ab", 5, "20.0\n"));
  dir.write("ab      .sho", "previous run\n");
  std::filesystem::create_symlink(outside.path() / "precious", dir.path() / "ab      .lib");
  std::ostringstream console;
  EXPECT_EQ(run_velmo(dir.path(), console), EXIT_OUTPUT_FAILED);
  EXPECT_NE(console.str().find("\"ab      .lib\" cannot be opened (it is a symbolic link"),
            std::string::npos)
      << console.str();
  EXPECT_EQ(outside.read("precious"), "keep me\n");
  EXPECT_EQ(dir.read("ab      .sho"), "previous run\n");

  // The recoil file's name taken by a folder: the same.
  TempDir dir2;
  dir2.write("velmo.dat", deck("ab", 5, "20.0\n"));
  dir2.write("ab      .ful", "previous run\n");
  std::filesystem::create_directory(dir2.path() / "d2sdedo.7r");
  std::ostringstream console2;
  EXPECT_EQ(run_velmo(dir2.path(), console2), EXIT_OUTPUT_FAILED);
  EXPECT_NE(console2.str().find("\"d2sdedo.7r\" cannot be opened"), std::string::npos)
      << console2.str();
  EXPECT_EQ(dir2.read("ab      .ful"), "previous run\n");
}

TEST(RunFailures, RefusedJobNamesAndStopsSaySoOnTheConsole) {
  for (const std::string job : {"..", "        ", ".  . ", "a\tb", "x\x7f"}) {
    TempDir dir;
    dir.write("velmo.dat", deck(job, 5, "20.0\n"));
    std::ostringstream console;
    EXPECT_EQ(run_velmo(dir.path(), console), EXIT_STOP) << job;
    EXPECT_NE(console.str().find("velmo.dat, line 1: the job name"), std::string::npos)
        << console.str();
    EXPECT_EQ(dir.file_count(), 1u) << "only velmo.dat";
  }
  // A stop in an event whose message goes to the files only: one console line says where it is.
  TempDir dir;
  dir.write("velmo.dat", deck("stop", 5, "20.0\n"));
  std::ostringstream console;
  RunOptions options;
  options.dir = dir.path();
  EXPECT_EQ(run_velmo(options, console, nullptr, stop_in_the_event), EXIT_STOP);
  EXPECT_NE(console.str().find(" The run stopped; the message is in \"stop    .ful\""),
            std::string::npos)
      << console.str();
  EXPECT_NE(dir.read("stop    .ful").find(" THE EVENT STOPS THE RUN"), std::string::npos);
}

}  // namespace
}  // namespace velmo
