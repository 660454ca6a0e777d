#include "execution/stop_signals.hpp"

#include <csignal>

namespace velmo {
namespace {

// The one datum a signal handler may set: the signal that asked the run to stop.
volatile std::sig_atomic_t stop_signal = 0;

// The first signal is kept: a later one (a second Ctrl-C while the run writes its interruption
// and closes its files) changes nothing.  Neither handler interrupts the other (sa_mask).
extern "C" void note_stop_signal(int sig) {
  if (stop_signal == 0) stop_signal = sig;
}

}  // namespace

StopSignals::StopSignals() {
  stop_signal = 0;
  struct sigaction sa {};
  sa.sa_handler = note_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &old_int_);
  sigaction(SIGTERM, &sa, &old_term_);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, &old_pipe_);
  sigaction(SIGXFSZ, &ign, &old_xfsz_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
  sigaction(SIGPIPE, &old_pipe_, nullptr);
  sigaction(SIGXFSZ, &old_xfsz_, nullptr);
}

int pending_stop_signal() { return stop_signal; }

const char* signal_name(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
  }
}

}  // namespace velmo
