// The two ways a run ends early.
#pragma once

#include <stdexcept>
#include <string>

namespace velmo {

// A stop of the run: the routine that stops it has already written its message on the units it
// names.  main flushes and closes every output file and exits with status 1.
class RunStop : public std::runtime_error {
 public:
  explicit RunStop(const std::string& why = "stop of the run") : std::runtime_error(why) {}
};

// Input text that does not hold what a read asked for.  The driver writes message() on the
// console and the main output file, then stops the run.
class InputError : public std::runtime_error {
 public:
  InputError(std::string file, int line, std::string text, std::string expected, std::string found)
      : std::runtime_error(compose(file, line, text, expected, found)),
        file_(std::move(file)),
        line_(line) {}

  const std::string& file() const { return file_; }
  // 1-based line of the offending record; one past the last line when the file ended.
  int line() const { return line_; }

 private:
  static std::string compose(const std::string& file, int line, const std::string& text,
                             const std::string& expected, const std::string& found);
  std::string file_;
  int line_;
};

// An output file (or the console) that cannot be opened or written: the run ends with status 3
// after the other files are written out and closed.
class OutputError : public std::runtime_error {
 public:
  // what: "the output file "NAME" cannot be written: REASON" (the system's text for errnum).
  OutputError(const std::string& file, const std::string& failed, int errnum);
  // The same with a reason of velmo's own ("it is a symbolic link, which velmo does not follow").
  OutputError(const std::string& file, const std::string& failed, const std::string& reason);
};

// The system refused a worker thread of the parallel mode, or its memory (a limit on processes,
// threads or memory): the run ends with its own status, before any file is emptied when the
// refusal comes at the start.
class WorkersRefused : public std::runtime_error {
 public:
  // what: "the system refused WHAT worker thread K of the N asked for: REASON", where WHAT is
  // empty or "the memory of".
  WorkersRefused(const std::string& what, int k, int n, const std::string& reason)
      : std::runtime_error("the system refused " + what + (what.empty() ? "" : " ") +
                           "worker thread " + std::to_string(k) + " of the " + std::to_string(n) +
                           " asked for: " + reason) {}
};

// SIGINT or SIGTERM asked the run to stop: the task in progress is abandoned between two events.
class Interrupted : public std::runtime_error {
 public:
  Interrupted(int signal, int task, long long event)
      : std::runtime_error("interrupted"), signal_(signal), task_(task), event_(event) {}
  int signal() const { return signal_; }
  int task() const { return task_; }
  long long event() const { return event_; }

 private:
  int signal_;
  int task_;
  long long event_;
};

// A number for messages in its shortest form: 238 rather than 238.000000, 1e+39, 0.05.
std::string short_number(double v);
std::string short_number(float v);
inline std::string short_number(int v) { return std::to_string(v); }

}  // namespace velmo
