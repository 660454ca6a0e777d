// Steering the random stream in tests: sets the generator state so that the next RAN() returns
// (about) the given value.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/random.hpp"

namespace velmo::testing {

inline void set_next_uniform(Rng& rng, double u) {
  constexpr std::uint64_t m = 2147483647, a = 48271;
  std::uint64_t target = static_cast<std::uint64_t>(std::llround(u * 2147483648.0));
  if (target == 0) target = 1;
  if (target >= m) target = m - 1;
  // a^(m-2) is the inverse of a modulo the prime m.
  std::uint64_t inv = 1, base = a;
  for (std::uint64_t e = m - 2; e > 0; e >>= 1) {
    if (e & 1) inv = inv * base % m;
    base = base * base % m;
  }
  rng.state = static_cast<std::int32_t>(target * inv % m);
}

}  // namespace velmo::testing
