// The live progress bar of a run on standard error: per task, events done, events per second and
// the time left.  Drawn only when it is enabled (standard error is a terminal and --quiet is not
// given); it rewrites one line with a carriage return and clears it at the end of the task, so
// the console lines of the run are left as they are.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace velmo {

class ProgressBar {
 public:
  ProgressBar() = default;
  // out: where the bar is drawn; nullptr disables it.
  explicit ProgressBar(std::ostream* out) : out_(out) {}
  // Whether standard error, or standard output, is a terminal.
  static bool stderr_is_terminal();
  static bool stdout_is_terminal();

  bool enabled() const { return out_ != nullptr; }
  void start_task(float T0, std::int64_t events);
  // Events done so far in the task; redraws at most ten times a second.
  void update(std::int64_t done);
  void finish_task();

 private:
  void draw(std::int64_t done);

  std::ostream* out_ = nullptr;
  float T0_ = 0;
  std::int64_t total_ = 0;
  std::chrono::steady_clock::time_point start_, last_;
  bool drawn_ = false;
};

}  // namespace velmo
