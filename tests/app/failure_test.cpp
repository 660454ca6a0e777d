// Runs that fail, are interrupted or meet another run: the status says so, a message names the
// cause, and every task finished before stays complete in every file.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/driver.hpp"
#include "base/errors.hpp"
#include "base/file_buf.hpp"
#include "base/output_files.hpp"
#include "base/printer.hpp"
#include "event/cascad.hpp"
#include "support/run_files.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using nlohmann::json;
using velmo::testing::sho_task_energies;
using velmo::testing::TempDir;

const char* kFiles[] = {".sho", ".nnn", ".ppp", ".aaa", ".ful", ".mlt", ".lib", ".alp"};

// p + Pb-208 with neutron spectra, tasks at the energies given.
std::string deck(const std::string& job, int khist, const std::string& tasks,
                 const std::string& rec5 = "0.05 8.0 0.2 4 1",
                 const std::string& rec3 = "1 1 0 0 1 0") {
  return job + "\nFailure test\n" + rec3 +
         "\n"
         "N  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0\n"
         "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0 100.0\n" +
         rec5 + "\n" + std::to_string(khist) + "\n2 82.0 208.0\n" + tasks;
}

// The incident energies of the tasks of a run's JSON document.
std::vector<double> json_task_energies(const std::string& text) {
  const json doc = json::parse(text);
  std::vector<double> t0;
  for (const json& t : doc["tasks"]) t0.push_back(t["T0_MeV"]);
  return t0;
}

// How the program is started as a child process.
struct Launch {
  rlim_t fsize = 0;                    // limit on the size of every file it writes (0: none)
  rlim_t memory = 0;                   // limit on its address space (0: none)
  const char* stdout_path = nullptr;   // standard output to this file (else the console pipe)
  const char* stderr_path = nullptr;   // standard error to this file (else the console pipe)
  bool terminal = false;               // standard output on a terminal (read as the console)
  std::vector<std::string> args = {};  // its command line after the program's name
};

// The program run in `dir` as a child process with its console on a pipe.  SIGXFSZ is at its
// default disposition, as a shell leaves it: a program that does not handle a file-size limit
// dies of it.
struct Child {
  pid_t pid = -1;
  int console = -1;

  Child(const std::filesystem::path& dir, const Launch& how = {}) {
    std::vector<const char*> argv = {VELMO_BINARY};
    for (const std::string& a : how.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    std::string terminal;  // the pseudo-terminal's own end, for standard output
    if (how.terminal) {
      const int master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("pseudo-terminal");
      terminal = ptsname(master);
      close(fds[0]);
      fds[0] = master;
    }
    const char* const stdout_path = how.terminal ? terminal.c_str() : how.stdout_path;
    pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(90);
      auto redirect = [&](const char* path, int to) {
        const int fd = path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : fds[1];
        if (fd < 0 || dup2(fd, to) < 0) _exit(91);
      };
      redirect(stdout_path, 1);
      redirect(how.stderr_path, 2);
      close(fds[0]);
      signal(SIGXFSZ, SIG_DFL);
      if (how.fsize > 0) {
        struct rlimit rl {
          how.fsize, how.fsize
        };
        setrlimit(RLIMIT_FSIZE, &rl);
      }
      if (how.memory > 0) {
        struct rlimit rl {
          how.memory, how.memory
        };
        setrlimit(RLIMIT_AS, &rl);
      }
      execv(VELMO_BINARY, const_cast<char* const*>(argv.data()));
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
EventStatus stop_in_the_event(const EventContext& ctx) {
  ctx.iout().line(" THE EVENT STOPS THE RUN");
  throw RunStop("the event stops the run");
}

TEST(RunFailures, AWriteFailureEndsTheRunWithItsOwnStatus) {
  // Every file limited to 20000 bytes: the .ful file outgrows it in the first task.  The write
  // fails (the signal of the limit does not end the program) and the message says which file.
  TempDir dir, elsewhere;
  dir.write("velmo.dat", deck("full", 200, "20.0\n"));
  const std::string err_path = (elsewhere.path() / "stderr").string();
  Child run(dir.path(), {.fsize = 20000, .stderr_path = err_path.c_str()});
  const std::string console = run.read_until("\n", 1000000);
  EXPECT_EQ(run.wait(), EXIT_OUTPUT_FAILED) << console;
  const std::string says =
      " ERROR: the output file \"full    .ful\" cannot be written: File too large";
  EXPECT_NE(console.find(says), std::string::npos) << console;
  // The task's progress line comes first; the message is the last line, said once.
  const std::string said = elsewhere.read("stderr");
  EXPECT_TRUE(said.ends_with("velmo:" + says + "\n")) << said;
  EXPECT_EQ(said.find(says), said.rfind(says)) << said;
  EXPECT_FALSE(dir.exists("full    .json.tmp"));
  // A console that cannot be written: the message reaches standard error.
  TempDir dir2;
  dir2.write("velmo.dat", deck("devfull", 10, "20.0\n"));
  Child to_full(dir2.path(), {.stdout_path = "/dev/full"});
  const std::string err = to_full.read_until("\n", 1000000);
  EXPECT_EQ(to_full.wait(), EXIT_OUTPUT_FAILED);
  EXPECT_NE(err.find("the console cannot be written: No space left on device"), std::string::npos)
      << err;
  // --check too: its account is lost, and it says so.
  Child check_to_full(dir2.path(), {.stdout_path = "/dev/full", .args = {"--check"}});
  const std::string check_err = check_to_full.read_until("\n", 1000000);
  EXPECT_EQ(check_to_full.wait(), EXIT_OUTPUT_FAILED);
  EXPECT_NE(check_err.find("velmo: ERROR: the console cannot be written"), std::string::npos)
      << check_err;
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

// --help and --version give their text and nothing else: a console that cannot take it (/dev/full)
// ends them as it ends a run, with status 3 and a line on standard error.
TEST(RunFailures, HelpAndVersionOnAFullConsoleEndWithStatus3) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  for (const std::string flag : {"--help", "--version"}) {
    Child run(dir.path(), {.stdout_path = "/dev/full", .args = {flag}});
    const std::string err = run.read_until("\n", 1000000);
    EXPECT_EQ(run.wait(), EXIT_OUTPUT_FAILED) << flag;
    EXPECT_EQ(err,
              "velmo: ERROR: the console cannot be written: the text of " + flag + " is lost\n");
  }
}

// A task reaches JOBNAM.json only once every text file holds it: a limit on the size of files
// that the .ful file meets in the last write of task 2 (as the task is put on disk) keeps task 2
// out of the JSON, and the run's ending names the .ful file (were the JSON written first, it
// would hold task 2 if it fits under the limit, or be the file the ending names if it does not).
TEST(RunFailures, ATaskThatATextFileCannotTakeStaysOutOfTheJson) {
  const std::string two_tasks = deck("lim", 5, "20.0\n30.0\n");
  TempDir ref1, ref2;
  ref1.write("velmo.dat", deck("lim", 5, "20.0\n"));
  ref2.write("velmo.dat", two_tasks);
  std::ostringstream c1, c2;
  ASSERT_EQ(run_velmo(ref1.path(), c1), EXIT_NORMAL);
  ASSERT_EQ(run_velmo(ref2.path(), c2), EXIT_NORMAL);
  const std::string ful1 = ref1.read("lim     .ful");
  const rlim_t limit = ref2.read("lim     .ful").size() - 1;

  TempDir dir;
  dir.write("velmo.dat", two_tasks);
  Child run(dir.path(), {.fsize = limit});
  const std::string console = run.read_until("\n", 1000000);
  EXPECT_EQ(run.wait(), EXIT_OUTPUT_FAILED) << console;
  EXPECT_EQ(dir.read("lim     .ful").substr(0, ful1.size()), ful1);  // task 1 complete
  const std::string doc = dir.read("lim     .json");
  EXPECT_EQ(json_task_energies(doc), std::vector<double>{20.0});
  EXPECT_EQ(json::parse(doc)["run"]["ending"]["status"], "failed");
  EXPECT_NE(json::parse(doc)["run"]["ending"]["message"].get<std::string>().find(
                "\"lim     .ful\" cannot be written: File too large"),
            std::string::npos);
}

// A line that waits in an output file's buffer and cannot be written out when the file is
// committed (/dev/full refuses every byte): each way of committing fails with the system's reason,
// and the file's printer names the file.
TEST(RunFailures, ABufferedLineThatCannotBeWrittenFailsTheCommit) {
  struct Way {
    const char* what;
    bool (*commit)(FileBuf&);
  } const ways[] = {
      {"flush of the stream", [](FileBuf& b) { return b.pubsync() == 0; }},
      {"commit after a task", [](FileBuf& b) { return b.commit(false); }},
      {"commit to disk", [](FileBuf& b) { return b.commit(true); }},
      {"close", [](FileBuf& b) { return b.close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    FileBuf buf;
    const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    buf.attach(fd);
    std::ostream os(&buf);
    os << " one line\n";
    ASSERT_TRUE(os.good());  // still in the buffer
    EXPECT_FALSE(way.commit(buf));
    EXPECT_EQ(buf.error(), ENOSPC);
  }
  FileBuf buf;
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  buf.attach(fd);
  std::ostream os(&buf);
  Printer printer(&os);
  printer.set_label("the output file \"job     .ful\"", false);
  printer.line(" one line");
  try {
    printer.flush();
    ADD_FAILURE() << "the flush did not fail";
  } catch (const OutputError& e) {
    EXPECT_STREQ(e.what(),
                 "the output file \"job     .ful\" cannot be written: No space left on device");
  }
}

// The commit after a task meets an output file that cannot take its buffered line (every file of
// a child process limited to 16 bytes): the message names that file.
TEST(RunFailures, TheCommitAfterATaskNamesTheFileItCannotWrite) {
  TempDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit rl { 16, 16 };
    setrlimit(RLIMIT_FSIZE, &rl);
    std::ostringstream console;
    OutputFiles files(console);
    std::string message = "the commit passed";
    try {
      files.open(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "job     ");
      files.unit(8).line(" a line of more than sixteen bytes");
      files.commit();
    } catch (const OutputError& e) {
      message = e.what();
    }
    const bool sent =
        write(fds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    message.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(message, "the output file \"job     .ful\" cannot be written: File too large");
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
  // The JSON holds the first task and says that a signal ended the run.
  const std::string doc = two.read("sig     .json");
  EXPECT_EQ(json_task_energies(doc), std::vector<double>{20.0});
  EXPECT_EQ(json_task_energies(doc), sho_task_energies(two.read("sig     .sho")));
  const json ending = json::parse(doc)["run"]["ending"];
  EXPECT_EQ(ending["status"], "interrupted");
  EXPECT_EQ(ending["signal"], "SIGTERM");
  EXPECT_EQ(ending["exit_status"], 128 + SIGTERM);
}

// Event routines that send signals in the first event of task 2: one, or SIGTERM and then SIGINT
// before the run takes either.
template <int Sig>
EventStatus signal_in_task_2(const EventContext& ctx) {
  if (ctx.driver.task == 2) std::raise(Sig);
  return CASCAD(ctx);
}
EventStatus sigterm_then_sigint_in_task_2(const EventContext& ctx) {
  if (ctx.driver.task == 2) {
    std::raise(SIGTERM);
    std::raise(SIGINT);
  }
  return CASCAD(ctx);
}

// A console that sends the program a signal (none: 0) as the interruption line reaches it: a
// signal in the middle of the clean-up after the first.
class SignalOnInterruption : public std::stringbuf {
 public:
  explicit SignalOnInterruption(int sig) : sig_(sig) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize put = std::stringbuf::xsputn(s, n);
    if (sig_ != 0 && str().find(" Run interrupted") != std::string::npos)
      std::raise(std::exchange(sig_, 0));
    return put;
  }

 private:
  int sig_;
};

// Once a signal has asked the run to stop, further SIGINT or SIGTERM change nothing: the run
// finishes its files and JOBNAM.json and ends with the first signal's status.
TEST(RunFailures, FurtherSignalsLeaveTheRunToEndAsTheFirstAsked) {
  struct Case {
    const char* what;
    EventRoutine event;
    int in_clean_up;  // the signal sent while the interruption line is written (0: none)
    int status;
    const char* signal;
  } cases[] = {
      {"SIGTERM twice", signal_in_task_2<SIGTERM>, SIGTERM, 128 + SIGTERM, "SIGTERM"},
      {"SIGINT twice", signal_in_task_2<SIGINT>, SIGINT, 128 + SIGINT, "SIGINT"},
      {"SIGTERM, then SIGINT before the run takes it", sigterm_then_sigint_in_task_2, 0,
       128 + SIGTERM, "SIGTERM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("velmo.dat", deck("twice", 5, "20.0\n30.0\n"));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SignalOnInterruption buf(c.in_clean_up);
      std::ostream console(&buf);
      RunOptions options;
      options.dir = dir.path();
      int status = 100;
      try {
        status = run_velmo(options, console, nullptr, c.event);
      } catch (...) {
      }
      _exit(status);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st), c.status)
        << "-N: killed by signal N";
    const std::string doc = dir.read("twice   .json");
    const json ending = json::parse(doc)["run"]["ending"];
    EXPECT_EQ(ending["status"], "interrupted");
    EXPECT_EQ(ending["signal"], c.signal);
    EXPECT_EQ(json_task_energies(doc), std::vector<double>{20.0});
    EXPECT_FALSE(dir.exists("twice   .jsonl"));
    EXPECT_FALSE(dir.exists("twice   .json.tmp"));
  }
}

// Killed outright between tasks or in one, a run leaves its JSON document complete and every task
// the text files hold (but perhaps the one it was putting on disk) in the journal, one per line.
TEST(RunFailures, AKilledRunLeavesEveryFinishedTaskInTheJournal) {
  std::string tasks;
  for (int k = 0; k < 60; ++k) tasks += std::to_string(20 + k) + ".0\n";
  TempDir dir;
  dir.write("velmo.dat", deck("kill", 100, tasks));
  Child run(dir.path());
  run.read_until(" T0=", 12);
  kill(run.pid, SIGKILL);
  run.wait();
  const json doc = json::parse(dir.read("kill    .json"));
  EXPECT_EQ(doc["run"]["ending"]["status"], "running");
  std::vector<double> journal;
  std::istringstream lines(dir.read("kill    .jsonl"));
  // A last line without its newline is a task cut short.
  for (std::string line; std::getline(lines, line) && !lines.eof();)
    journal.push_back(json::parse(line)["T0_MeV"]);
  const std::vector<double> in_doc = json_task_energies(dir.read("kill    .json"));
  const std::vector<double> sho = sho_task_energies(dir.read("kill    .sho"));
  ASSERT_LE(in_doc.size(), journal.size());
  EXPECT_TRUE(std::equal(in_doc.begin(), in_doc.end(), journal.begin()));
  ASSERT_LE(journal.size(), sho.size());
  EXPECT_TRUE(std::equal(journal.begin(), journal.end(), sho.begin()));
  EXPECT_GE(journal.size() + 1, sho.size());
  EXPECT_GE(journal.size(), 11u);  // task 12 starts once task 11 is in the journal
}

TEST(RunFailures, ASecondRunInTheFolderIsRefused) {
  TempDir dir;
  dir.write("velmo.dat", deck("lock", 20000, "20.0\n20.0\n20.0\n20.0\n"));
  dir.write("lock    .json", R"({"run": {"ending": {"status": "complete"}}, "tasks": [{}]})");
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
  // and its own JSON in place of the previous run's, from the moment it emptied the text files.
  const json killed = json::parse(dir.read("lock    .json"));
  EXPECT_EQ(killed["run"]["ending"]["status"], "running");
  EXPECT_EQ(killed["run"]["title"].get<std::string>().rfind("Failure test", 0), 0u)
      << killed["run"]["title"];
  EXPECT_EQ(killed["tasks"].size(), 0u);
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
  dir.write("ab      .json", "previous run\n");  // stays beside the text files it describes
  std::filesystem::create_symlink(outside.path() / "precious", dir.path() / "ab      .lib");
  std::ostringstream console;
  EXPECT_EQ(run_velmo(dir.path(), console), EXIT_OUTPUT_FAILED);
  EXPECT_NE(console.str().find("\"ab      .lib\" cannot be opened: it is a symbolic link, which "
                               "velmo does not follow\n"),
            std::string::npos)
      << console.str();
  EXPECT_EQ(outside.read("precious"), "keep me\n");
  EXPECT_EQ(dir.read("ab      .sho"), "previous run\n");
  EXPECT_EQ(dir.read("ab      .json"), "previous run\n");

  // The recoil file's name taken by a folder: the same.
  TempDir dir2;
  dir2.write("velmo.dat", deck("ab", 5, "20.0\n"));
  dir2.write("ab      .ful", "previous run\n");
  std::filesystem::create_directory(dir2.path() / "d2sdedo.7r");
  std::ostringstream console2;
  EXPECT_EQ(run_velmo(dir2.path(), console2), EXIT_OUTPUT_FAILED);
  EXPECT_NE(console2.str().find("\"d2sdedo.7r\" cannot be opened: Is a directory\n"),
            std::string::npos)
      << console2.str();
  EXPECT_EQ(dir2.read("ab      .ful"), "previous run\n");
  // In a folder without an earlier run, the files this opening made are removed again: only the
  // deck and the folder in the way are left.
  TempDir dir3;
  dir3.write("velmo.dat", deck("ab", 5, "20.0\n"));
  std::filesystem::create_directory(dir3.path() / "d2sdedo.7r");
  std::ostringstream console3;
  EXPECT_EQ(run_velmo(dir3.path(), console3), EXIT_OUTPUT_FAILED);
  EXPECT_EQ(dir3.file_count(), 2u) << "velmo.dat and the folder d2sdedo.7r";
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

// The reason of every end but the normal one is on standard error too when standard output is
// not a terminal (velmo DIR > log), and the console keeps it; on a terminal the console alone
// says it.
TEST(RunFailures, TheReasonIsOnStandardErrorWhenTheConsoleIsNotATerminal) {
  struct Case {
    const char* name;
    void (*prepare)(const TempDir&);
    int status;
    std::string says;  // the line on standard error after "velmo:" (empty: nothing there)
    Launch how = {};
  } cases[] = {
      {"no deck", [](const TempDir&) {}, EXIT_STOP,
       " ERROR: the input deck velmo.dat in the folder \".\" cannot be read: No such file or "
       "directory"},
      {"the deck a folder",
       [](const TempDir& d) { std::filesystem::create_directory(d.path() / "velmo.dat"); },
       EXIT_STOP,
       " ERROR: the input deck velmo.dat in the folder \".\" cannot be read: it is a folder, not a "
       "file"},
      {"a refused deck",  // IOPTIC = 1 and no CSOPTIC after it
       [](const TempDir& d) { d.write("velmo.dat", deck("bad", 5, "20.0\n1\n")); }, EXIT_STOP,
       " ERROR in velmo.dat, line 11: expected CSOPTIC"},
      {"a refused job name",
       [](const TempDir& d) { d.write("velmo.dat", deck("..", 5, "20.0\n")); }, EXIT_STOP,
       " ERROR in velmo.dat, line 1: the job name \"..      \" names the output files: it must "
       "hold "
       "a character other than blanks and dots, and no '/' or control character"},
      {"a zone scheme refused",
       [](const TempDir& d) {
         d.write("velmo.dat", deck("stop", 5, "20.0\n", "0.05 8.0 0.2 4 3"));
       },
       EXIT_STOP,
       " ERROR in velmo.dat, line 6: expected a zone scheme KZONESC 1 (10 zones) or 2 (33 zones), "
       "0 "
       "meaning 1, but KZONESC = 3"},
      {"an output file that is a link",
       [](const TempDir& d) {
         d.write("velmo.dat", deck("ab", 5, "20.0\n"));
         std::filesystem::create_symlink("/dev/null", d.path() / "ab      .lib");
       },
       EXIT_OUTPUT_FAILED,
       " ERROR: the output file \"ab      .lib\" cannot be opened: it is a symbolic link, which "
       "velmo does not follow"},
      {"a refusal on a terminal",
       [](const TempDir& d) {
         d.write("velmo.dat", deck("stop", 5, "20.0\n", "0.05 8.0 0.2 4 3"));
       },
       EXIT_STOP,
       "",
       {.terminal = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, elsewhere;
    c.prepare(dir);
    const std::string out = (elsewhere.path() / "stdout").string();
    const std::string err = (elsewhere.path() / "stderr").string();
    Launch how = c.how;
    how.stdout_path = out.c_str();
    how.stderr_path = err.c_str();
    Child run(dir.path(), how);
    run.read_until("\n", 1000000);
    EXPECT_EQ(run.wait(), c.status);
    const std::string said = elsewhere.read("stderr");
    if (c.says.empty()) {
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(said.rfind("velmo:" + c.says, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    if (c.says.rfind(" the run stopped", 0) != 0) {  // the console has its own words for a stop
      EXPECT_NE(elsewhere.read("stdout").find(c.says), std::string::npos);
    }
  }
}

// --threads asks for more worker threads than the system gives (here under a limit on memory):
// the run says so and ends with its own status before any output file is made.
TEST(RunFailures, WorkerThreadsTheSystemRefusesEndTheRunBeforeItsFiles) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's runtime does not start under a limit on the address space";
#endif
  TempDir dir, elsewhere;
  dir.write("velmo.dat", deck("many", 5, "20.0\n"));
  const std::string err = (elsewhere.path() / "stderr").string();
  Child run(dir.path(),
            {.memory = rlim_t{1} << 30, .stderr_path = err.c_str(), .args = {"--threads", "1000"}});
  const std::string console = run.read_until("\n", 1000000);
  EXPECT_EQ(run.wait(), EXIT_NO_WORKERS) << console;
  const std::string says = " ERROR: the system refused ";
  EXPECT_NE(console.find(says), std::string::npos) << console;
  EXPECT_NE(console.find(" of the 1000 asked for: "), std::string::npos) << console;
  EXPECT_NE(elsewhere.read("stderr").find("velmo:" + says), std::string::npos);
  EXPECT_EQ(dir.file_count(), 1u) << "only velmo.dat";
}

}  // namespace
}  // namespace velmo
