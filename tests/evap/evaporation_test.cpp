#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/errors.hpp"
#include "evap/evaporation.hpp"
#include "support/evap_fixture.hpp"

namespace velmo {
namespace {

using velmo::testing::EvapFixture;
using velmo::testing::EvapRun;
using velmo::testing::PreparedTask;
using velmo::testing::TargetSetup;

TargetSetup fe56(float t0) {
  TargetSetup s;
  s.t0 = t0;
  return s;
}

// The table reaches the highest excitation of the task, T0 plus the projectile's binding, and the
// neutron width grows with the available energy U as the residual's Fermi gas does: by the inverse
// temperature sqrt(a/U) less 0.25/U per MeV (the saddle-point estimate of the width integral), with
// a = (A - 1)/ALDDIV, for either level-density divisor.
TEST(Evaporation, NeutronWidthGrowsAsTheFermiGas) {
  for (float alddiv : {8.0f, 13.0f}) {
    SCOPED_TRACE(alddiv);
    TargetSetup s = fe56(14);
    EvapFixture f(s);
    f.ctx->params.ALDDIV = alddiv;
    f.ctx->params.XPARAM = 0.125f;
    f.prepare();
    const EvapTables& ev = f.ctx->evap;
    const double emax = 14 + f.ctx->zone.BPROJ;
    EXPECT_GE(ev.K * 0.5, emax);
    EXPECT_LT((ev.K - 1) * 0.5, emax);
    EXPECT_EQ(ev.WIDTH(1, 1), 0.0);  // less than one full bin: closed
    const double a = 55.0 / alddiv;
    for (int k = 15; k + 2 <= ev.K; k += 3) {
      const double U = (k - 1) * 0.5 + 0.5, slope = std::log(ev.WIDTH(k + 2, 1) / ev.WIDTH(k, 1));
      EXPECT_NEAR(slope, std::sqrt(a / U) - 0.25 / U, 0.04 * slope) << "U=" << U;
    }
    // The Coulomb barrier holds protons and alphas back the more, the less energy there is.
    for (int j : {2, 6})
      for (int k = 15; k + 2 <= ev.K; k += 3)
        EXPECT_GT(ev.WIDTH(k + 2, j) / ev.WIDTH(k + 2, 1), ev.WIDTH(k, j) / ev.WIDTH(k, 1)) << j;
  }
}

// Row m of the level-density table stands for U = 0.1 m - 0.05 MeV.  From one row to the next
// the table grows as the level-density law does between those energies: the Fermi gas
// exp(2 sqrt(a U)) / (U^1.25 + 1) from row 20 (1.95 MeV) on, with a = (AT - removed A) / ALDDIV,
// and below it the constant-temperature form exp(U / T), T = sqrt(2 / a), which takes row 20's
// value at 2 MeV.
TEST(Evaporation, LevelDensityRowsStandForTheirEnergies) {
  PreparedTask t(fe56(14));
  const EvapTables& ev = t.ctx->evap;
  const int removed[6] = {1, 1, 2, 3, 3, 4};
  for (int j = 1; j <= 6; ++j) {
    const double a = (56.0 - removed[j - 1]) / 8.0, T = std::sqrt(2.0 / a);
    EXPECT_DOUBLE_EQ(ev.ALEV(j), a) << j;
    auto fermi_gas = [&](double u) {
      return std::exp(2 * std::sqrt(a * u)) / (std::pow(u, 1.25) + 1);
    };
    auto law = [&](double u) {
      return u < 1.95 - 1e-9 ? fermi_gas(1.95) * std::exp((u - 2.0) / T) : fermi_gas(u);
    };
    for (int m : {1, 2, 9, 17, 18, 19, 20, 21, 30, 100, 1000, 9999}) {
      const double u1 = 0.1 * m - 0.05, u2 = u1 + 0.1;
      EXPECT_NEAR(ev.RHOLEV(m + 1, j) / ev.RHOLEV(m, j), law(u2) / law(u1),
                  1e-9 * law(u2) / law(u1))
          << "channel " << j << ", rows " << m << " and " << m + 1;
    }
  }
}

TEST(Evaporation, EmissionEnergiesAreBinCentresBelow150MeV) {
  PreparedTask t(fe56(200));
  for (float U : {0.7f, 3.3f, 20.0f, 149.9f, 180.0f, 320.0f})
    for (int n = 0; n < 200; ++n)
      for (int j = 1; j <= 6; ++j) {
        float e = EVSAMP(*t.ctx, j, U);
        float bins = e / 0.5f + 0.5f;
        ASSERT_EQ(bins, std::floor(bins)) << e;
        ASSERT_LE(e, std::min(U, 149.75f)) << U;
        ASSERT_GE(e, 0.25f);
      }
  EXPECT_EQ(EVSAMP(*t.ctx, 1, 0.4f), 0.0f);   // first bin: no width, nothing to sample
  EXPECT_EQ(EVSAMP(*t.ctx, 1, -0.3f), 0.0f);  // bin 0
}

// The nucleons each emitted particle takes away, counted by hand: the chain reports the neutrons
// and protons removed from the compound nucleus (each plus 1) when no channel is left open.
TEST(Evaporation, RemovedNucleonsByHand) {
  struct Case {
    const char* what;
    int EventState::*count;
    int n;
    int iremn, iremz;
  };
  const Case cases[] = {{"cascade neutron", &EventState::NCASN, 1, 2, 1},
                        {"cascade proton", &EventState::NCASP, 1, 1, 2},
                        {"cascade alpha", &EventState::NCASA, 1, 3, 3},
                        {"neutron", &EventState::NEVN, 2, 3, 1},
                        {"proton", &EventState::NEVP, 1, 1, 2},
                        {"deuteron", &EventState::NEVD, 1, 2, 2},
                        {"triton", &EventState::NEVT, 2, 5, 3},
                        {"helium-3", &EventState::NEVH, 1, 2, 3},
                        {"alpha", &EventState::NEVA, 3, 7, 7}};
  PreparedTask t(fe56(14));
  EvapRun& ctx = *t.ctx;
  for (const Case& c : cases) {
    ctx.ev = EventState{};
    ctx.ev.*c.count = c.n;
    EVAPAR(ctx);  // no excitation: nothing more leaves
    EXPECT_EQ(ctx.ev.IREMN, c.iremn) << c.what;
    EXPECT_EQ(ctx.ev.IREMZ, c.iremz) << c.what;
  }
  // All at once: 2 + 2 + 1 + 1 + 2 + 1 + 2 neutrons and 1 + 2 + 1 + 1 + 1 + 2 + 2 protons.
  ctx.ev = EventState{};
  EventState& ev = ctx.ev;
  ev.NCASN = 2, ev.NCASP = 1, ev.NCASA = 1;
  ev.NEVN = 1, ev.NEVP = 1, ev.NEVD = 1, ev.NEVT = 1, ev.NEVH = 1, ev.NEVA = 1;
  EVAPAR(ctx);
  EXPECT_EQ(ev.IREMN, 12);
  EXPECT_EQ(ev.IREMZ, 11);
}

// Widths that are not numbers leave no channel to choose: the run stops with the probabilities on
// the console and in the main output, where the driver's last line says the message is.
TEST(Evaporation, NoChannelChosenStopsWithItsMessageInTheMainOutput) {
  PreparedTask t(fe56(14));
  EvapRun& ctx = *t.ctx;
  ctx.evap.WIDTH.fill(std::nan(""));
  ctx.ev = EventState{};
  ctx.ev.EXC = 10.0f;
  t.console_text.str("");
  t.ful_text.str("");
  EXPECT_THROW(EVAPAR(ctx), RunStop);
  EXPECT_EQ(t.console_text.str().rfind("CONTROL SUBR EVAPAR:", 0), 0u) << t.console_text.str();
  EXPECT_EQ(t.ful_text.str(), t.console_text.str());
}

// Chi-square of observed counts against expected ones; bins expecting fewer than 5 are pooled.
// Returns the value and the degrees of freedom.
std::pair<double, int> chi_square(const std::vector<double>& observed,
                                  const std::vector<double>& expected) {
  double chi2 = 0, pool_o = 0, pool_e = 0;
  int bins = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] < 5) {
      pool_o += observed[i], pool_e += expected[i];
      continue;
    }
    chi2 += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
    ++bins;
  }
  if (pool_e > 0) {
    chi2 += (pool_o - pool_e) * (pool_o - pool_e) / std::max(pool_e, 1.0);
    ++bins;
  }
  return {chi2, bins - 1};
}

// One chain of the compound nucleus from excitation exc0: the channel of the particle it emits, or
// 0 when it emits none or more than one.
int one_emission(EvapRun& ctx, float exc0) {
  ctx.ev = EventState{};
  ctx.ev.EXC = exc0;
  ctx.ev.AMRES = ctx.driver.AMASS(0, 0);
  EVAPAR(ctx);
  const EventState& ev = ctx.ev;
  const int counts[6] = {ev.NEVN, ev.NEVP, ev.NEVD, ev.NEVT, ev.NEVH, ev.NEVA};
  int emitted = 0, j = 0;
  for (int c = 0; c < 6; ++c)
    if (counts[c] > 0) emitted += counts[c], j = c + 1;
  return emitted == 1 ? j : 0;
}

// Chains that can emit one particle and no second one: over many chains the channel follows the
// widths of the table at each channel's available energy, and the energy of the particle follows
// the terms of its width, inverse weight times the level density of the residual left with the
// rest (chi-square within 5 standard deviations of its mean).
void check_single_emissions(const TargetSetup& s, double exc0) {
  PreparedTask t(s);
  EvapRun& ctx = *t.ctx;
  const EvapTables& tab = ctx.evap;
  const int N = 20000;
  std::vector<double> chan_obs(6), chan_exp(6);
  std::vector<std::vector<double>> e_obs(6, std::vector<double>(40));
  int k[6];
  double total = 0;
  for (int j = 1; j <= 6; ++j) {
    const double U = exc0 - ctx.nuc.QBON(1, 1, j);
    k[j - 1] = U < 0 ? 0 : static_cast<int>(U / 0.5 + 1);
    chan_exp[j - 1] = k[j - 1] >= 1 ? tab.WIDTH(k[j - 1], j) : 0.0;
    total += chan_exp[j - 1];
  }
  for (double& e : chan_exp) e *= N / total;
  for (int i = 0; i < N; ++i) {
    const int j = one_emission(ctx, static_cast<float>(exc0));
    ASSERT_GE(j, 1) << "one particle and no second";
    ++chan_obs[j - 1];
    const double e = exc0 - ctx.nuc.QBON(1, 1, j) - ctx.ev.EXC;  // what the particle took
    const int bin = static_cast<int>(std::lround(e / 0.5 + 0.5));
    ASSERT_NEAR(e, (bin - 0.5) * 0.5, 1e-4);
    ASSERT_LT(bin, 40);
    ++e_obs[j - 1][bin];
  }
  const auto [chi2, dof] = chi_square(chan_obs, chan_exp);
  EXPECT_GE(dof, 1);
  EXPECT_LT(chi2, dof + 5 * std::sqrt(2.0 * dof)) << "channels";
  int checked = 0;
  for (int j = 1; j <= 6; ++j) {
    if (chan_obs[j - 1] < 300) continue;
    ++checked;
    // Bin i of the emission energy takes SIGINV(i) RHOLEV(row of U minus (i - 1) bins).
    const int m = static_cast<int>(10 * (k[j - 1] - 1) * 0.5 + 0.05);
    std::vector<double> expect(40);
    double sum = 0;
    for (int i = 1; i < k[j - 1]; ++i)
      sum += expect[i] = ctx.nuc.SIGINV(i, j) * tab.RHOLEV(m - 5 * (i - 1), j);
    for (double& e : expect) e *= chan_obs[j - 1] / sum;
    const auto [c2, df] = chi_square(e_obs[j - 1], expect);
    EXPECT_GE(df, 2) << j;
    EXPECT_LT(c2, df + 5 * std::sqrt(2.0 * df)) << "energies of channel " << j;
  }
  EXPECT_GE(checked, 2);
}

TEST(Evaporation, ChannelsAndEnergiesFollowTheWidths) {
  TargetSetup al27;  // Al-28 at 16 MeV: mostly neutrons, some protons
  al27.zt = 13, al27.at = 27;
  check_single_emissions(al27, 16.0);
  TargetSetup co57 = fe56(14);  // Co-57 at 13 MeV: mostly protons, some neutrons
  co57.iproj = 2;
  check_single_emissions(co57, 13.0);
}

// Read in bins of 0.5 MeV, a channel's width jumps where its available energy crosses the edge of
// a bin, and with it the share of chains that take the channel.  With smooth widths the share moves
// continuously: 0.005 MeV on either side of an edge of the proton's bins (6.5 MeV) and of the
// middle of one (6.25 MeV), in Al-28 with one particle and no second, the shares of protons agree
// within 4 standard deviations (the share's own slope moves it by a tenth of one there), where the
// binned tables, of either model, move them at the edge by more than 6.  The particles take
// energies spread over their bins, never more than was available.
TEST(Evaporation, SmoothWidthsFollowTheExcitationContinuously) {
  struct Case {
    const char* what;
    PhysicsModel model;
    bool smooth;
  };
  const unsigned smooth = static_cast<unsigned>(ModelPart::smooth_widths),
                 levels = static_cast<unsigned>(ModelPart::level_density);
  const Case cases[] = {
      {"specified", PhysicsModel{}, false},
      {"improved, binned", PhysicsModel::improved_model(levels), false},
      {"common level density, smooth", PhysicsModel::improved_model(smooth), true},
      {"improved, smooth", PhysicsModel::improved_model(smooth | levels), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TargetSetup al27;
    al27.zt = 13, al27.at = 27, al27.model = c.model;
    PreparedTask t(al27);
    EvapRun& ctx = *t.ctx;
    const int N = 50000;
    int off_centre = 0, chains = 0, overdrawn = 0;
    // The share of chains that emit a proton, from the excitation where the proton has U.
    auto proton_share = [&](float U) {
      const float exc0 = ctx.nuc.QBON(1, 1, 2) + U;
      int protons = 0;
      for (int i = 0; i < N; ++i) {
        const int j = one_emission(ctx, exc0);
        if (j == 0) {
          ADD_FAILURE() << "one particle and no second";
          return 0.0;
        }
        overdrawn += ctx.ev.EXC < 0.0f;
        protons += j == 2;
        const double e = exc0 - ctx.nuc.QBON(1, 1, j) - ctx.ev.EXC, bins = e / 0.5 + 0.5;
        off_centre += std::abs(bins - std::round(bins)) > 0.01;
        ++chains;
      }
      return static_cast<double>(protons) / N;
    };
    for (float edge : {6.25f, 6.5f}) {
      SCOPED_TRACE(edge);
      const double below = proton_share(edge - 0.005f), above = proton_share(edge + 0.005f);
      const double p = (below + above) / 2, sigma = std::sqrt(2 * p * (1 - p) / N);
      EXPECT_GT(p, 0.02);
      if (c.smooth) {
        EXPECT_LT(std::abs(above - below), 4 * sigma) << below << " " << above;
      } else if (edge == 6.5f) {
        EXPECT_GT(std::abs(above - below), 6 * sigma) << below << " " << above;
      }
    }
    EXPECT_EQ(overdrawn, 0) << "no more than was available";
    if (c.smooth) {
      EXPECT_GT(off_centre, 0.9 * chains);
    } else {
      EXPECT_EQ(off_centre, 0);
    }
  }
}

TEST(Evaporation, ChainsFromAGivenExcitation) {
  TargetSetup s;
  s.zt = 13;
  s.at = 27;
  s.t0 = 100;
  PreparedTask t(s);
  EvapRun& ctx = *t.ctx;
  float smin = 1e9f;
  for (int j = 1; j <= 6; ++j) smin = std::min(smin, ctx.nuc.QBON(1, 1, j));
  for (int i = 0; i < 3000; ++i) {
    const float exc0 = 0.02f * static_cast<float>(i);
    ctx.ev = EventState{};
    ctx.ev.EXC = exc0;
    ctx.ev.AMRES = ctx.driver.AMASS(0, 0);
    EVAPAR(ctx);
    const EventState& ev = ctx.ev;
    ASSERT_GE(ev.EXC, 0.0f);
    const int a_out = ev.IREMN - 1 + ev.IREMZ - 1;
    const int evaporated = ev.NEVN + ev.NEVP + ev.NEVD + ev.NEVT + ev.NEVH + ev.NEVA;
    const double excess = ev.AMFIN - (28 - a_out) * 931.5016;  // as in whole events, below
    ASSERT_LE(excess, 0.1) << exc0;
    ASSERT_GE(excess, -9.0 * evaporated - 0.1) << exc0;
    // Below the lowest separation energy plus one full bin nothing can leave.
    if (exc0 < smin + 0.5f) {
      ASSERT_EQ(a_out, 0) << exc0;
    }
  }
}

}  // namespace
}  // namespace velmo
