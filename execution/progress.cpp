#include "execution/progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace velmo {

namespace {

constexpr int WIDTH = 30;

void clock_text(char* buf, std::size_t n, double seconds) {
  const auto s = static_cast<long long>(seconds + 0.5);
  if (s >= 3600)
    std::snprintf(buf, n, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, n, "%lld:%02lld", s / 60, s % 60);
}

}  // namespace

bool ProgressBar::stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }
bool ProgressBar::stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

void ProgressBar::start_task(float T0, std::int64_t events) {
  if (!out_) return;
  T0_ = T0;
  total_ = events;
  start_ = last_ = std::chrono::steady_clock::now();
  drawn_ = false;
  draw(0);
}

void ProgressBar::update(std::int64_t done) {
  if (!out_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  draw(done);
}

void ProgressBar::draw(std::int64_t done) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double frac = total_ > 0 ? std::clamp(static_cast<double>(done) / total_, 0.0, 1.0) : 1.0;
  const int filled = static_cast<int>(frac * WIDTH);
  char bar[WIDTH + 1];
  for (int i = 0; i < WIDTH; ++i) bar[i] = i < filled ? '#' : '-';
  bar[WIDTH] = '\0';
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
  char left[32] = "--:--";
  if (rate > 0) clock_text(left, sizeof left, static_cast<double>(total_ - done) / rate);
  char line[160];
  std::snprintf(line, sizeof line, "\r T0 = %.1f MeV [%s] %3d%% %lld/%lld events, %.0f events/s, %s left\033[K",
                static_cast<double>(T0_), bar, static_cast<int>(frac * 100.0),
                static_cast<long long>(done), static_cast<long long>(total_), rate, left);
  *out_ << line << std::flush;
  drawn_ = true;
}

void ProgressBar::finish_task() {
  if (!out_ || !drawn_) return;
  *out_ << "\r\033[K" << std::flush;
  drawn_ = false;
}

}  // namespace velmo
