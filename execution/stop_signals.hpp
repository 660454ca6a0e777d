// SIGINT and SIGTERM ask the run to stop between two events; a closed console pipe and a file
// grown past the file-size limit are write errors instead of a silent death.
#pragma once

#include <signal.h>

namespace velmo {

// While alive: SIGINT and SIGTERM only note the first of them (any later one is ignored, so that
// the run ends as the first one asked, its files finished), SIGPIPE and SIGXFSZ are ignored (the
// write fails with EPIPE or EFBIG).  The previous dispositions come back at destruction.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_int_ {
  }, old_term_{}, old_pipe_{}, old_xfsz_{};
};

// The number of the signal that asked the run to stop, 0 when none.
int pending_stop_signal();

// "SIGINT", "SIGTERM" or "signal N".
const char* signal_name(int sig);

}  // namespace velmo
