// The run's single uniform random-number stream: Park-Miller minimal standard, multiplier 48271,
// computed by Schrage's decomposition in 32-bit arithmetic.  Never reseeded: two runs of the same
// deck draw the same numbers, and the tasks of one run continue one stream.
#pragma once

#include <cstdint>

namespace velmo {

struct Rng {
  std::int32_t state = 1;

  // Next u with 0 < u < 1, single precision, at most 1 - 2^-23.
  // Schrage's decomposition a (s mod q) - r (s div q), q = m div a, r = m mod a, equals a s
  // modulo m (as a value in -m..m); the product is formed here in 64 bits instead.
  float RAN() {
    constexpr std::int64_t m = 2147483647, a = 48271;
    std::int64_t s = state == 0 ? -1 : state;
    std::int64_t next = a * s % m;
    if (next <= 0) next += m;
    state = static_cast<std::int32_t>(next);
    constexpr double top = 1.0 - 1.0 / 8388608.0;  // 1 - 2^-23
    double u = static_cast<double>(next) / 2147483648.0;
    if (u >= top) u = top;
    return static_cast<float>(u);
  }
};

}  // namespace velmo
