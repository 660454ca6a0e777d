// The types of everything that accumulates over the events of a task or a run.
//
// Counts (events, particles, reflections, blocked collisions, histogram bins) are 64-bit integers
// and sums of real values are doubles, so that neither stops growing nor drifts on long runs (a
// single-precision count stops at 2^24 = 16,777,216; a single-precision sum of ~20 MeV per event
// loses its last digits long before that).  The physics works in single precision; a count or a
// sum becomes a single-precision real only where the value is printed or enters a formula.
#pragma once

#include <cstdint>

namespace velmo {

using Count = std::int64_t;  // a number of events, particles or occurrences
using Sum = double;          // a sum of real values

// The value of a count as a single-precision real of the output.
inline float real(Count n) { return static_cast<float>(n); }
// The value of a sum as a single-precision real of the output.
inline float real(Sum s) { return static_cast<float>(s); }

}  // namespace velmo
