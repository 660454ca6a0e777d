// The run's single uniform random-number stream: Park-Miller minimal standard, multiplier 48271,
// computed by Schrage's decomposition in 32-bit arithmetic.  Never reseeded: two runs of the same
// deck draw the same numbers, and the tasks of one run continue one stream.
#pragma once

#include <cstdint>

namespace velmo {

struct Rng {
  std::int32_t state = 1;

  // Next u with 0 < u < 1, single precision, at most 1 - 2^-23.
  float RAN() {
    constexpr std::int32_t m = 2147483647, a = 48271, q = 44488, r = 3399;
    std::int32_t s = state == 0 ? -1 : state;
    std::int32_t next = a * (s % q) - r * (s / q);
    if (next <= 0) next += m;
    state = next;
    constexpr double top = 1.0 - 1.0 / 8388608.0;  // 1 - 2^-23
    double u = static_cast<double>(next) / 2147483648.0;
    if (u >= top) u = top;
    return static_cast<float>(u);
  }
};

}  // namespace velmo
