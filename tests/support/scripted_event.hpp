// An event routine with a known course, for the tests of the parallel mode: it writes a line per
// event with its first random number and stops the run in the first event whose number is below
// 0.00007 (event 3043 of SCRIPTED_DECK with the default seed, in the fourth batch).
#pragma once

#include "app/driver.hpp"
#include "base/errors.hpp"
#include "base/format.hpp"
#include "cascade/emission_tallies.hpp"
#include "execution/context.hpp"

namespace velmo::testing {

// One task of 20000 events (n + Fe-56 at 14 MeV), writing the console and every file.
inline constexpr const char* SCRIPTED_DECK =
    "st\nScripted\n1 1 1 0 1 0\n0.05 8.0 0.2 4 1\n20000\n1 26. 56.\n14.0\n";

inline EventStatus scripted_event(const EventContext& ctx) {
  using namespace velmo::literals;
  const float u = ctx.rng.RAN();
  ctx.iout().write("(' EVENT U=',F10.7)"_f, u);
  if (u < 0.00007f) {
    ctx.iout().line(" STOPPED HERE");
    throw RunStop("scripted stop");
  }
  return u < 0.1f ? EventStatus::rejected : EventStatus::done;
}

// An event that evaporates a neutron above the last energy edge with probability 0.3: the task's
// OVERFLOW_STOP-th such overflow stops the run (after about 33,000 events of OVERFLOW_DECK).
inline constexpr const char* OVERFLOW_DECK =
    "ov\nOverflows\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n50000\n1 26. 56.\n14.0\n";

inline EventStatus overflowing_event(const EventContext& ctx) {
  if (ctx.rng.RAN() < 0.3f) MEMEQ(ctx, 1.0e6f, 1, 0.0f, 0.0f, 0.0f);
  return EventStatus::done;
}

}  // namespace velmo::testing
