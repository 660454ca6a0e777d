// The uniform random numbers of a run.
//
// The serial run has one stream: Park-Miller minimal standard, multiplier 48271, one cycle of
// RNG_PERIOD states.  The seed picks a window of the cycle: seed S starts (S - 1) * STREAM_WINDOW
// draws after state 1 (seed 1, the default, at state 1), reached by skip-ahead.  The windows of
// the seeds tile the cycle without overlap; two runs of the same deck and seed draw the same
// numbers, and the tasks of one run continue one stream.
//
// The parallel mode gives every event its own stream: a 64-bit linear congruential generator
// (multiplier 6364136223846793005, the odd increment 2 seed + 1, the start splitmix64(seed)) with
// the permuted 32-bit output of PCG32.  Event g of the run starts g * EVENT_STRIDE states after
// the stream's start; the start of any event is reached by skip-ahead in 64 squarings at most.
// Two streams with different increments never pass through the same two consecutive states (from
// a shared state their next states differ by the difference of the increments).
#pragma once

#include <cstdint>

namespace velmo {

// The period of the serial run's stream: its states are 1 .. 2^31 - 2.
inline constexpr std::int64_t RNG_PERIOD = 2147483646;

// The seeds of the serial run, 1 .. STREAM_SEEDS, and the draws of each one's window.  An event
// draws 190 to 660 numbers on average (the examples, 14 to 200 MeV), so a window holds some 50 000
// events of p + Pb-208 at 200 MeV and 100 000 of n + Fe-56 at 14 MeV.
inline constexpr std::int64_t STREAM_SEEDS = 63;
inline constexpr std::int64_t STREAM_WINDOW = RNG_PERIOD / STREAM_SEEDS;  // 34087042
static_assert(STREAM_SEEDS * STREAM_WINDOW == RNG_PERIOD, "the windows tile the cycle");

// The seeds of the parallel mode, 1 .. PARALLEL_SEEDS: each its own increment.
inline constexpr std::int64_t PARALLEL_SEEDS = 2147483646;
static_assert(PARALLEL_SEEDS < (std::int64_t{1} << 62), "2 seed + 1 is one-to-one on the seeds");

// States set aside for one event of the parallel mode: far more than an event draws (a few
// hundred numbers); 2^44 events fit in the 2^64 states.
inline constexpr std::uint64_t EVENT_STRIDE = std::uint64_t{1} << 20;

// The 64-bit linear congruential step s -> A s + c (mod 2^64), and n steps at once.
struct Lcg64 {
  static constexpr std::uint64_t A = 6364136223846793005ULL;
  static std::uint64_t advance(std::uint64_t s, std::uint64_t c, std::uint64_t n) {
    std::uint64_t acc_mult = 1, acc_plus = 0, cur_mult = A, cur_plus = c;
    while (n > 0) {
      if (n & 1) {
        acc_mult *= cur_mult;
        acc_plus = acc_plus * cur_mult + cur_plus;
      }
      cur_plus = (cur_mult + 1) * cur_plus;
      cur_mult *= cur_mult;
      n >>= 1;
    }
    return acc_mult * s + acc_plus;
  }
};

struct Rng {
  static constexpr std::uint64_t M = 2147483647, A = 48271;  // the serial stream: s -> A s mod M

  std::int32_t state = 1;
  std::uint64_t draws = 0;  // numbers drawn so far (the serial run: in the run)
  // The parallel mode: on when per_event is true.
  bool per_event = false;
  std::uint64_t s64 = 0, inc = 1;

  // Switches to the per-event streams of the seed and places the stream at the start of event g
  // (counted from 0 over the run).
  void start_event(std::uint64_t seed, std::uint64_t g) {
    per_event = true;
    inc = (seed << 1) | 1;
    s64 = Lcg64::advance(seed_start(seed), inc, g * EVENT_STRIDE);
  }
  static std::uint64_t seed_start(std::uint64_t seed) {  // splitmix64 of the seed
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // The serial stream's state n draws after `state` (1 .. M - 1): state * A^n mod M.
  static std::int32_t skip(std::int32_t state, std::uint64_t n) {
    std::uint64_t acc = static_cast<std::uint64_t>(state), mult = A;
    for (; n > 0; n >>= 1) {
      if (n & 1) acc = acc * mult % M;
      mult = mult * mult % M;
    }
    return static_cast<std::int32_t>(acc);
  }
  // The first state of the window of seed 1 .. STREAM_SEEDS.
  static std::int32_t window_start(std::int64_t seed) {
    return skip(1, static_cast<std::uint64_t>(seed - 1) * STREAM_WINDOW);
  }

  // The next 32-bit output of the per-event stream: PCG32, permuted from the state before the step.
  std::uint32_t next_u32() {
    const std::uint64_t old = s64;
    s64 = old * Lcg64::A + inc;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rot = static_cast<std::uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
  }

  // Next u with 0 < u < 1, single precision, at most 1 - 2^-23.
  // Schrage's decomposition a (s mod q) - r (s div q), q = m div a, r = m mod a, equals a s
  // modulo m (as a value in -m..m); here the product is formed in 64 bits and reduced by folding
  // at the Mersenne prime m = 2^31 - 1: a s = hi 2^31 + lo = hi + lo (mod m).  Same states for
  // every s of 1..m-1; the others (0 is taken as -1) go the long way.
  float RAN() {
    ++draws;
    if (per_event) return ran_per_event();
    std::uint64_t next;
    if (state > 0 && static_cast<std::uint64_t>(state) < M) [[likely]] {
      const std::uint64_t p = A * static_cast<std::uint64_t>(state);
      next = (p & M) + (p >> 31);
      if (next >= M) next -= M;
    } else {
      next = slow_next(state);
    }
    state = static_cast<std::int32_t>(next);
    constexpr double top = 1.0 - 1.0 / 8388608.0;  // 1 - 2^-23
    double u = static_cast<double>(next) * (1.0 / 2147483648.0);
    if (u >= top) u = top;
    return static_cast<float>(u);
  }

 private:
  float ran_per_event() {
    const std::uint32_t x = next_u32();
    constexpr double top = 1.0 - 1.0 / 8388608.0;  // 1 - 2^-23
    double u = (static_cast<double>(x) + 1.0) * (1.0 / 4294967296.0);
    if (u >= top) u = top;
    return static_cast<float>(u);
  }

  static std::uint64_t slow_next(std::int32_t state) {
    constexpr auto m = static_cast<std::int64_t>(M), a = static_cast<std::int64_t>(A);
    std::int64_t s = state == 0 ? -1 : state;
    std::int64_t next = a * s % m;
    if (next <= 0) next += m;
    return static_cast<std::uint64_t>(next);
  }
};

}  // namespace velmo
