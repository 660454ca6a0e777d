// A stop of the run from inside a routine: its message on the console and in the main output
// (.ful), then RunStop with the reason, which the driver turns into a console line saying where
// the message is.
#pragma once

#include "base/errors.hpp"
#include "base/printer.hpp"

namespace velmo {

template <class... A>
[[noreturn]] void stop_run(Printer& console, Printer& ful, const char* reason, const Format& f,
                           const A&... values) {
  console.write(f, values...);
  ful.write(f, values...);
  throw RunStop(reason);
}

}  // namespace velmo
