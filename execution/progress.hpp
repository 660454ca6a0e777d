// The progress of a run on standard error, in one of two styles:
//  - the bar, when standard error is a terminal: one line rewritten with a carriage return, "task 2
//    of 8", the task's share done, events per second, and the time left for the task and for the
//    run; cleared at the end of each task, so the console lines of the run are left as they are;
//  - lines, when it is not (a log file, a pipe): one whole line at the end of each task, with its
//    events, its rate and the time left for the run.
// --quiet gives neither.  The time left for the run counts the events of the tasks still to come
// (each task runs the deck's KHIST events) at the run's rate so far.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>

namespace velmo {

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Style { bar, lines };

  ProgressBar() = default;
  // out: where the progress goes; nullptr disables it.  now: the clock (tests give their own).
  explicit ProgressBar(std::ostream* out, Style style = Style::bar,
                       std::function<Clock::time_point()> now = Clock::now)
      : out_(out), style_(style), now_(std::move(now)) {}
  // Whether standard error, or standard output, is a terminal.
  static bool stderr_is_terminal();
  static bool stdout_is_terminal();

  bool enabled() const { return out_ != nullptr; }
  // The run has `tasks` tasks (0: not known, then neither "of N" nor the run's time left).
  void start_run(int tasks);
  void start_task(float T0, std::int64_t events);
  // Events done so far in the task; the bar is redrawn at most ten times a second.
  void update(std::int64_t done);
  // The task has run its events (`done`: fewer than asked when its final-state table filled up):
  // the bar is cleared, or the task's line written.
  void finish_task(std::int64_t done);
  // The bar's line is cleared (a message follows on the terminal); the task is not counted done.
  void clear();

 private:
  void draw(std::int64_t done);
  // Seconds left for the run after `done` events of the current task, at the run's rate so far;
  // negative when not known.
  double run_seconds_left(std::int64_t done, double run_elapsed) const;

  std::ostream* out_ = nullptr;
  Style style_ = Style::bar;
  std::function<Clock::time_point()> now_ = Clock::now;
  int tasks_ = 0;              // tasks of the run (0: not known)
  int task_ = 0;               // the current task, from 1
  std::int64_t run_done_ = 0;  // events of the finished tasks
  float T0_ = 0;
  std::int64_t total_ = 0;
  Clock::time_point run_start_, start_, last_;
  bool run_started_ = false;
  bool drawn_ = false;
};

}  // namespace velmo
