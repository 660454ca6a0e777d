// SIGINT and SIGTERM ask the run to stop between two events; a closed console pipe is a write
// error instead of a silent death.
#pragma once

#include <signal.h>

namespace velmo {

// While alive: SIGINT and SIGTERM only note the signal (a second one of the same kind ends the
// process at once), SIGPIPE is ignored.  The previous dispositions come back at destruction.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_int_ {}, old_term_ {}, old_pipe_ {};
};

// The number of the signal that asked the run to stop, 0 when none.
int pending_stop_signal();

// "SIGINT", "SIGTERM" or "signal N".
const char* signal_name(int sig);

}  // namespace velmo
