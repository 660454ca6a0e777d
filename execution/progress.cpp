/*
 * Draws a run's progress on the stream given at construction, either as one line redrawn in place
 * or as one line per finished task. start_run records the task count and the run's start time.
 * start_task resets the per-task counters; update redraws the bar at most every 100 ms;
 * finish_task clears the bar or writes the task's line, then adds the task's events to run_done_.
 * The run's time left scales the run's elapsed time by the events still to come over the events
 * done so far.
 */
#include "execution/progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace velmo {

namespace {

constexpr int WIDTH = 20;

void clock_text(char* buf, std::size_t n, double seconds) {
  // Rounded to the nearest second: 3725.4 s gives 3725 and prints as 1:02:05, while 125 s prints
  // as 2:05.
  const auto s = static_cast<long long>(seconds + 0.5);
  if (s >= 3600)
    std::snprintf(buf, n, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, n, "%lld:%02lld", s / 60, s % 60);
}

double seconds_between(ProgressBar::Clock::time_point a, ProgressBar::Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

// isatty gives 1 only for a terminal, so any other result, an error included, counts as not a
// terminal.
bool ProgressBar::stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }
bool ProgressBar::stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

void ProgressBar::start_run(int tasks) {
  tasks_ = tasks;
  task_ = 0;
  run_done_ = 0;
  run_start_ = now_();
  run_started_ = true;
}

void ProgressBar::start_task(float T0, std::int64_t events) {
  if (!out_) return;
  // A task started without start_run still gets a run start time for the estimates; the task count
  // stays 0, meaning unknown.
  if (!run_started_) start_run(0);
  ++task_;
  T0_ = T0;
  total_ = events;
  start_ = last_ = now_();
  drawn_ = false;
  if (style_ == Style::bar) draw(0);
}

void ProgressBar::update(std::int64_t done) {
  if (!out_ || style_ != Style::bar) return;
  const auto now = now_();
  // Redraws come at most once per 100 ms, and last_ moves only when a draw happens.
  if (now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  draw(done);
}

double ProgressBar::run_seconds_left(std::int64_t done, double run_elapsed) const {
  const std::int64_t run_done = run_done_ + done;
  if (tasks_ <= 0 || run_done <= 0 || run_elapsed <= 0) return -1.0;
  // Each later task is assumed to run total_ events. Example: tasks_ 8, task_ 2, total_ 1000, done
  // 400 and run_done_ 1000 give 600 + 6000 = 6600 events left; with 1400 events done in 70 s, that
  // is 330 s.
  const std::int64_t later = static_cast<std::int64_t>(std::max(tasks_ - task_, 0)) * total_;
  const std::int64_t left = std::max<std::int64_t>(total_ - done, 0) + later;
  return static_cast<double>(left) * run_elapsed / static_cast<double>(run_done);
}

void ProgressBar::draw(std::int64_t done) {
  const auto now = now_();
  const double elapsed = seconds_between(start_, now);
  // With no known total the bar shows full, and a done count beyond total_ is clamped to 100%.
  const double frac = total_ > 0 ? std::clamp(static_cast<double>(done) / total_, 0.0, 1.0) : 1.0;
  const int filled = static_cast<int>(frac * WIDTH);
  char bar[WIDTH + 1];
  for (int i = 0; i < WIDTH; ++i) bar[i] = i < filled ? '#' : '-';
  bar[WIDTH] = '\0';
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
  char task[32] = "";
  if (tasks_ > 0) std::snprintf(task, sizeof task, " task %d of %d,", task_, tasks_);
  char left[32] = "--:--";
  // Until some events have been done and some time has passed, the rate is 0 and the task's time
  // left stays --:--.
  if (rate > 0) clock_text(left, sizeof left, static_cast<double>(total_ - done) / rate);
  char run[48] = "";
  // The run's time left is shown only for runs of more than one task, and only once
  // run_seconds_left gives a nonnegative estimate.
  if (const double s = run_seconds_left(done, seconds_between(run_start_, now));
      tasks_ > 1 && s >= 0) {
    char t[32];
    clock_text(t, sizeof t, s);
    std::snprintf(run, sizeof run, ", run %s left", t);
  }
  char line[256];
  // The \r returns to the start of the line, and ESC [K erases whatever a longer previous line
  // left to the right.
  std::snprintf(line, sizeof line,
                "\r%s T0 = %.1f MeV [%s] %3d%% %lld/%lld, %.0f events/s, %s left%s\033[K", task,
                static_cast<double>(T0_), bar, static_cast<int>(frac * 100.0),
                static_cast<long long>(done), static_cast<long long>(total_), rate, left, run);
  *out_ << line << std::flush;
  drawn_ = true;
}

void ProgressBar::finish_task(std::int64_t done) {
  if (!out_) return;
  if (style_ == Style::bar) {
    clear();
  } else {
    const auto now = now_();
    const double elapsed = seconds_between(start_, now);
    char took[32];
    clock_text(took, sizeof took, elapsed);
    char task[32] = "";
    if (tasks_ > 0) std::snprintf(task, sizeof task, " of %d", tasks_);
    char run[48] = "";
    // The events of the later tasks at the run's rate so far.
    const double run_elapsed = seconds_between(run_start_, now);
    const std::int64_t run_done = run_done_ + done;
    // Unlike run_seconds_left, this counts only the later tasks, since the current one has ended.
    // The last task (task_ == tasks_) and an unknown task count show nothing.
    if (task_ < tasks_ && run_done > 0 && run_elapsed > 0) {
      const double s = static_cast<double>(static_cast<std::int64_t>(tasks_ - task_) * total_) *
                       run_elapsed / static_cast<double>(run_done);
      char t[32];
      clock_text(t, sizeof t, s);
      std::snprintf(run, sizeof run, "; run %s left", t);
    }
    char line[256];
    std::snprintf(line, sizeof line,
                  "velmo: task %d%s (T0 = %.1f MeV): %lld events in %s, %.0f events/s%s\n", task_,
                  task, static_cast<double>(T0_), static_cast<long long>(done), took,
                  elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0, run);
    *out_ << line << std::flush;
  }
  // This is added in both styles, so later estimates include every finished task's events.
  run_done_ += done;
}

void ProgressBar::clear() {
  // Nothing is written while no bar is on the line, so the lines style and repeated clear calls
  // emit no escape codes.
  if (!out_ || !drawn_) return;
  *out_ << "\r\033[K" << std::flush;
  drawn_ = false;
}

}  // namespace velmo
