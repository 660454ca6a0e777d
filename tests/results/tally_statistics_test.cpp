// Batch statistics of the tallies: the spread of the batches and of ratios to the interacting
// events, and uncertainties of sparse tallies, which a bin that few events reach gets not biased
// low and one that no event reached does not get.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "results/output_fixture.hpp"
#include "results/tally_statistics.hpp"

namespace velmo {
namespace {

// Replicas of a task of B batches of n events in which a bin receives Poisson(lambda) counts, one
// per event, in batches drawn at random (a rare particle in one energy bin).  Over the replicas:
// the mean estimated sigma (the value of one count where no event reached the bin) against the
// true sqrt(lambda), and the rms of the pulls (x - lambda) / sigma of the replicas with counts.
struct Pulls {
  double mean_sigma = 0, mean_sigma_se = 0, rms = 0, rms_se = 0;
  int empty = 0, empty_with_sigma = 0;
};

Pulls replicas(double lambda, int count, std::uint64_t seed) {
  std::ostringstream console;
  auto ctx = std::make_unique<velmo::testing::ReportRun>(console);
  constexpr int B = 50, n = 20;
  ctx->params.KHIST0 = B * n;
  std::mt19937_64 gen(seed);
  std::poisson_distribution<int> poisson(lambda);
  std::uniform_int_distribution<int> which(0, B - 1);
  std::vector<double> s1, z2;
  Pulls out;
  std::vector<std::vector<double>> bins;
  std::vector<double> scalars(SC_COUNT, 0.0);
  scalars[SC_S] = n;
  for (int r = 0; r < count; ++r) {
    TallyStatistics st;
    st.start_task(*ctx);
    const int j = st.layout().sppre_at(3, 1);
    bins.assign(B, std::vector<double>(static_cast<std::size_t>(st.layout().size), 0.0));
    const int k = poisson(gen);
    for (int c = 0; c < k; ++c)
      bins[static_cast<std::size_t>(which(gen))][static_cast<std::size_t>(j)] += 1.0;
    for (int b = 0; b < B; ++b) st.add_batch(scalars, bins[static_cast<std::size_t>(b)], n);
    const double sigma = st.bin_sigma(j, 0);
    if (st.bin_hits(j) == 0) {
      ++out.empty;
      out.empty_with_sigma += !std::isnan(sigma);
      s1.push_back(1.0);  // the value of one count
      continue;
    }
    s1.push_back(sigma);
    const double z = (st.bin(j) - lambda) / sigma;
    z2.push_back(z * z);
  }
  auto mean_se = [](const std::vector<double>& v, double& mean, double& se) {
    double s = 0, q = 0;
    for (double x : v) s += x;
    mean = s / static_cast<double>(v.size());
    for (double x : v) q += (x - mean) * (x - mean);
    se = std::sqrt(q / static_cast<double>(v.size() - 1) / static_cast<double>(v.size()));
  };
  mean_se(s1, out.mean_sigma, out.mean_sigma_se);
  double m2 = 0, m2_se = 0;
  mean_se(z2, m2, m2_se);
  out.rms = std::sqrt(m2);
  out.rms_se = m2_se / (2.0 * out.rms);
  return out;
}

// With 1 to 20 counts on average the estimated sigma is on average at least the true one (the
// plain batch estimate falls to 0.77 of it at one count), and the pulls' rms is not above 1.1 (the
// plain estimate gives 1.22 at five counts); an empty bin has no sigma.
TEST(TallyStatistics, SparseBinsAreNotGivenTooSmallAnUncertainty) {
  const double lambdas[] = {1.0, 5.0, 20.0};
  for (double lambda : lambdas) {
    SCOPED_TRACE(lambda);
    const Pulls p = replicas(lambda, 1500, 20261213);
    EXPECT_GE(p.mean_sigma / std::sqrt(lambda) + 4.0 * p.mean_sigma_se / std::sqrt(lambda), 1.0);
    EXPECT_LE(p.rms - 4.0 * p.rms_se, 1.1);
    EXPECT_EQ(p.empty_with_sigma, 0);
  }
}

// Uncertainties from batches of equal size, against closed forms: the total of B batches has the
// standard deviation sqrt(B) s, s the spread of the batch contributions; a ratio to the interacting
// events whose numerator moves with them in every batch has none; a numerator that is the same in
// every batch leaves the ratio the relative uncertainty of the interacting events.
TEST(TallyStatistics, BatchSpreadAndRatiosToTheInteractingEvents) {
  std::ostringstream console;
  auto ctx = std::make_unique<velmo::testing::ReportRun>(console);
  TallyStatistics st;
  st.start_task(*ctx);
  const double s_b[] = {180, 195, 170, 205, 190, 188, 176, 199};  // interacting events per batch
  constexpr double B = std::size(s_b);
  double mean = 0, ss = 0;
  for (double s : s_b) mean += s / B;
  for (double s : s_b) ss += (s - mean) * (s - mean);
  const double sigma_s = std::sqrt(B * ss / (B - 1));

  struct Case {
    const char* what;
    double slope, constant;  // the bin's contribution per batch: slope s_b + constant
    double sigma_total, sigma_ratio;
  };
  const double S = mean * B;
  const Case cases[] = {
      {"equal to the interacting events", 1.0, 0.0, sigma_s, 0.0},
      {"a fixed share of them", 0.37, 0.0, 0.37 * sigma_s, 0.0},
      {"the same in every batch", 0.0, 50.0, 0.0, 50.0 * B / S * sigma_s},
  };
  const int first = st.layout().hrec;
  std::vector<double> scalars(SC_COUNT), bins(static_cast<std::size_t>(st.layout().size));
  for (double s : s_b) {
    scalars[SC_S] = s;
    for (std::size_t c = 0; c < std::size(cases); ++c)
      bins[static_cast<std::size_t>(first) + c] = cases[c].slope * s + cases[c].constant;
    st.add_batch(scalars, bins, 200);
  }
  EXPECT_NEAR(st.scalar_cov(SC_S, SC_S), sigma_s * sigma_s, 1e-9 * sigma_s * sigma_s);
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c].what);
    const int j = first + static_cast<int>(c);
    // A bin of n counts has its variance raised by (n + 1)/n (the few-counts correction).
    const double few = std::sqrt(sparse_variance_factor(st.bin(j)));
    EXPECT_NEAR(st.bin_sigma(j, 0), few * cases[c].sigma_total, 1e-6 * sigma_s);
    EXPECT_NEAR(st.bin_sigma(j, -1), few * cases[c].sigma_ratio, 1e-6 * sigma_s);
  }
}

// Batch boundaries: every batch holds batch_size() events, a multiple of the parallel mode's
// batches when it asks for one, and the last takes the rest of the task instead of closing a batch
// of a few events (which would weigh as much as a full one in the spread: the parallel mode's
// 1001 events gave batches of 1000 and 1 and a sigma near 0); a task that ends early closes what
// it has.
TEST(TallyStatistics, NoBatchIsShorterThanTheBatchSize) {
  std::ostringstream console;
  auto ctx = std::make_unique<velmo::testing::ReportRun>(console);
  struct Case {
    std::int64_t planned, multiple, step,
        ran;  // events asked, batch multiple, events per call, run
  };
  const Case cases[] = {
      {1001, 1, 1, 1001},       {1001, 1000, 1000, 1001},     {1999, 1000, 1000, 1999},
      {2500, 1000, 1000, 2500}, {250000, 1000, 1000, 250000}, {40000, 1, 1, 40000},
      {20000, 1, 1, 4711},  // ended early (the final-state table full)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.planned << " events, batches of a multiple of "
                                      << c.multiple << ", " << c.ran << " run");
    ctx->params.KHIST0 = static_cast<int>(c.planned);
    TallyStatistics st;
    st.start_task(*ctx, c.multiple);
    const std::int64_t size = st.batch_size();
    EXPECT_EQ(size % c.multiple, 0);
    for (std::int64_t i = c.step; i <= c.ran; i += c.step) st.after_event(*ctx, i);
    st.finish_task(*ctx, c.ran);
    const std::int64_t expected =
        c.ran == c.planned ? std::max<std::int64_t>(1, c.ran / size) : (c.ran + size - 1) / size;
    EXPECT_EQ(st.batches(), expected) << "batch size " << size;
  }
}

}  // namespace
}  // namespace velmo
