// Uncertainties of sparse tallies: a bin that few events reach gets a standard deviation that is
// not biased low, and one that no event reached gets none.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "execution/context.hpp"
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
  auto ctx = std::make_unique<RunContext>(console);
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

}  // namespace
}  // namespace velmo
