#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "base/particles.hpp"
#include "base/random.hpp"

namespace velmo {
namespace {

TEST(RandomStream, FirstValuesOfARun) {
  Rng r;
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
    EXPECT_EQ(r.RAN(), 0.99999988f);
    EXPECT_EQ(r.state, c.next);
  }
  Rng zero;
  zero.state = 0;  // taken as -1
  zero.RAN();
  EXPECT_EQ(zero.state, 2147483647 - 48271);
}

TEST(RandomStream, SameStatesAsSchragesDecomposition) {
  auto schrage = [](std::int32_t s) {
    if (s == 0) s = -1;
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

// The standard library's minstd_rand is Park-Miller with multiplier 48271: the same stream, an
// independent reference.
TEST(RandomStream, TheMinimalStandardOfTheLibrary) {
  Rng r;
  for (int i = 0; i < 10000; ++i) r.RAN();
  EXPECT_EQ(r.state, 399268537);  // the library's own check: its 10000th value from 1

  // Seed S starts (S - 1) windows into the stream, by skip-ahead; the default is state 1.
  EXPECT_EQ(Rng::window_start(1), 1);
  std::minstd_rand ref;  // state 1; a call steps and returns the new state
  for (std::int64_t seed : {2, 3}) {
    ref.discard(STREAM_WINDOW - 1);
    EXPECT_EQ(static_cast<std::uint32_t>(Rng::window_start(seed)), ref()) << seed;
  }
  // The windows tile the cycle: the last one ends where seed 1 begins.
  std::minstd_rand last(static_cast<std::uint32_t>(Rng::window_start(STREAM_SEEDS)));
  last.discard(STREAM_WINDOW);
  EXPECT_EQ(last(), 48271u);
}

// The per-event stream against the published sequence of PCG32 (pcg32_srandom_r(42, 54)): the
// increment of seed 54 is that of PCG32's sequence 54, and the uniform numbers are (x + 1) 2^-32.
TEST(RandomStream, PerEventStreamIsPcg32) {
  Rng r;
  r.start_event(54, 0);
  r.s64 = 0;
  r.next_u32();
  r.s64 += 42;
  r.next_u32();
  Rng u = r;
  for (std::uint32_t x :
       {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu}) {
    EXPECT_EQ(r.next_u32(), x);
    EXPECT_EQ(u.RAN(), static_cast<float>((static_cast<double>(x) + 1.0) / 4294967296.0));
  }
}

TEST(RandomStream, SkipAheadOfThe64BitStep) {
  const std::uint64_t c = 0x2f0b3a9d1e7u | 1, start = 0x853c49e6748fea9bULL;
  std::uint64_t s = start, done = 0;
  for (std::uint64_t n : {0u, 1u, 2u, 3u, 8u, 1000u, 65537u}) {
    for (; done < n; ++done) s = s * 6364136223846793005ULL + c;
    EXPECT_EQ(Lcg64::advance(start, c, n), s) << n;
  }
}

// Every seed of the parallel mode has its own increment and its own start.
TEST(RandomStream, ParallelSeedsAreDistinctStreams) {
  const std::uint64_t seeds[] = {1, 2, 3, 4, PARALLEL_SEEDS - 1, PARALLEL_SEEDS};
  for (std::uint64_t a : seeds)
    for (std::uint64_t b : seeds) {
      if (a == b) continue;
      Rng x, y;
      x.start_event(a, 0);
      y.start_event(b, 0);
      EXPECT_NE(x.inc, y.inc) << a << " " << b;
      EXPECT_NE(x.s64, y.s64) << a << " " << b;
    }
}

TEST(Particles, RestMassesAndMaps) {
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
