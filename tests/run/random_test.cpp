/*
 * Checks Rng as a multiplicative congruential generator with multiplier 48271 and modulus
 * 2147483647. The tests cover the first outputs from the default state, the clamping of outputs
 * that would reach 1, a zero state, and a state sequence that must match a Schrage-decomposition
 * reference. The file also checks the particle rest masses and the index and name mappings.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "run/particles.hpp"
#include "run/random.hpp"

namespace velmo {
namespace {

TEST(RandomStream, FirstValuesOfARun) {
  Rng r;
  // Each output is the new state divided by 2^31; the default state gives 48271 after one step, as
  // if it started at 1.
  EXPECT_EQ(r.RAN(), static_cast<float>(48271.0 / 2147483648.0));
  EXPECT_EQ(r.state, 48271);
  EXPECT_EQ(r.RAN(), static_cast<float>(182605794.0 / 2147483648.0));
  EXPECT_EQ(r.RAN(), static_cast<float>(1291394886.0 / 2147483648.0));
}

TEST(RandomStream, ClampAndZeroState) {
  struct Case {
    std::int32_t state, next;
  } cases[] = {
      {247665088, 2147483646},  // the largest state: 1 - 2^-31 is clamped
      {877571677, 2147483392},  // exactly (1 - 2^-23) 2^31: not below, clamped
  };
  for (const auto& c : cases) {
    Rng r;
    r.state = c.state;
    // 0.99999988f is 1 - 2^-23, the largest float below 1.
    EXPECT_EQ(r.RAN(), 0.99999988f);
    EXPECT_EQ(r.state, c.next);
  }
  Rng zero;
  zero.state = 0;  // taken as -1
  zero.RAN();
  // A state of -1 steps to -48271, which wraps to 2147483647 - 48271.
  EXPECT_EQ(zero.state, 2147483647 - 48271);
}

TEST(RandomStream, SameStatesAsSchragesDecomposition) {
  auto schrage = [](std::int32_t s) {
    if (s == 0) s = -1;
    // 2147483647 = 48271 * 44488 + 3399, so this differs from 48271 * s mod 2147483647 by at most
    // one added modulus.
    std::int64_t next = 48271LL * (s % 44488) - 3399LL * (s / 44488);
    if (next <= 0) next += 2147483647;
    return static_cast<std::int32_t>(next);
  };
  for (std::int32_t s : {1, -1, 0, 2, 44487, 44488, 44489, 2147483646, 2147483647, -2147483647,
                         -2147483647 - 1, 123456789, -987654321}) {
    Rng r;
    r.state = s;
    r.RAN();
    EXPECT_EQ(r.state, schrage(s)) << s;
  }
  // Across the whole range of states, a sparse comb (the reduction's carry cases included).
  for (std::int64_t s = 1; s < 2147483647; s += 1021) {
    Rng c;
    c.state = static_cast<std::int32_t>(s);
    c.RAN();
    ASSERT_EQ(c.state, schrage(static_cast<std::int32_t>(s))) << s;
  }
  Rng r, ref;
  for (int i = 0; i < 100000; ++i) {
    r.RAN();
    ref.state = schrage(ref.state);
    ASSERT_EQ(r.state, ref.state);
  }
}

TEST(Particles, RestMassesAndMaps) {
  // Every type code other than 2 to 5, out-of-range ones included, gets the neutron mass.
  for (int t : {0, 1, 6, -3, 99}) EXPECT_EQ(rest_mass_c(t), 939.5731f) << t;
  EXPECT_EQ(rest_mass_c(2), 938.2796f);
  EXPECT_EQ(rest_mass_c(3), 3726.0f);
  EXPECT_EQ(rest_mass_c(4), 2794.5f);
  EXPECT_EQ(rest_mass_c(5), 1863.0f);
  EXPECT_EQ(s_to_e(3), 6);
  EXPECT_EQ(e_to_s(6), 3);
  EXPECT_EQ(e_to_s(4), 0);
  EXPECT_EQ(name_e(5), "    HE-3");
  EXPECT_EQ(letter_s(2), 'P');
}

}  // namespace
}  // namespace velmo
