#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "base/errors.hpp"
#include "nucdata/invcrs.hpp"

namespace velmo {
namespace {

struct Inverse {
  std::ostringstream text;
  Printer iout{&text};
  std::unique_ptr<Table2<float, 1, NINV, 1, 6>> sig =
      std::make_unique<Table2<float, 1, NINV, 1, 6>>();
  float A = 0, DE = 0;

  Inverse(float Z, float A_, float DE_ = 0.5f, bool smooth_alpha = false) : A(A_), DE(DE_) {
    INVCRS(Z, A, DE, *sig, iout, smooth_alpha);
  }
  float e(int i) const { return (static_cast<float>(i) - 0.5f) * DE; }
  // The cross-section of bin i, channel j, without the spin-and-mass factor and e_i DE.
  float sigma(int i, int j) const {
    const float factor[6] = {1 - 1 / A, 1 - 1 / A, 3 - 6 / A, 3 - 9 / A, 3 - 9 / A, 2 - 8 / A};
    return (*sig)(i, j) / (factor[j - 1] * e(i) * DE);
  }
};

TEST(InverseCrossSections, TritonAndHelium3Columns) {
  for (auto [Z, A] : {std::pair{26.f, 56.f}, std::pair{8.f, 16.f}}) {  // Chatterjee, sharp cutoff
    Inverse t(Z, A);
    int open = 0;
    for (int i = 1; i <= NINV; ++i) {
      const auto& s = *t.sig;
      EXPECT_NEAR(s(i, 4), s(i, 3) * (3 - 9 / A) / (3 - 6 / A), 1e-5f * s(i, 4)) << i;
      EXPECT_NEAR(s(i, 5), s(i, 6) * (3 - 9 / A) / (2 - 8 / A), 1e-5f * s(i, 5)) << i;
      open += s(i, 4) > 0 && s(i, 5) > 0;
    }
    EXPECT_GT(open, 1900);
  }
}

TEST(InverseCrossSections, ChatterjeeFormsStopGrowingAt50MeV) {
  Inverse t(26, 56);
  EXPECT_EQ(t.text.str(), "");
  const int i50 = 101;  // e = 50.25 MeV
  for (int j : {1, 2, 6}) {
    EXPECT_NE(t.sigma(i50 - 2, j), t.sigma(i50 - 1, j)) << j;
    for (int i = i50; i <= NINV; i += 37)
      EXPECT_NEAR(t.sigma(i, j), t.sigma(i50, j), 1e-4f * t.sigma(i50, j)) << j;
  }
  EXPECT_GT(t.sigma(NINV, 3), t.sigma(i50, 3) * 1.01f);  // the deuteron form has no cap
}

TEST(InverseCrossSections, NeutronFormsJoinAt1MeV) {
  Inverse t(26, 56, 0.001f);  // bins 1000 and 1001 at 0.9995 and 1.0005 MeV
  EXPECT_NEAR(t.sigma(1000, 1), t.sigma(1001, 1), 1e-3f * t.sigma(1001, 1));
  EXPECT_GT(t.sigma(1, 1), t.sigma(1000, 1));  // the 1/sqrt shape rises towards zero energy
}

TEST(InverseCrossSections, ChargedChannelsOpenAtTheirThresholds) {
  Printer quiet;
  const ChargedForm p = chatterjee_proton(26, 56), a = chatterjee_alpha(26, 56);
  const float Tp = *COULCH(p, false, quiet), Ta = *COULCH(a, true, quiet);
  for (auto [form, T] : {std::pair{p, Tp}, std::pair{a, Ta}}) {
    EXPECT_LT(T, form.V);  // below the barrier, where the parabola holds
    EXPECT_NEAR(form.sigma(T), 0.0f, 1e-3f * form.sigma(form.V));
    EXPECT_GT(form.sigma(T + 0.05f), 0.0f);
  }
  Inverse t(26, 56);
  for (int i = 1; i <= NINV; ++i) {
    EXPECT_EQ((*t.sig)(i, 2) > 0, t.e(i) > Tp) << i;
    EXPECT_EQ((*t.sig)(i, 6) > 0, t.e(i) > Tp && t.e(i) > Ta) << i;
  }
}

TEST(InverseCrossSections, ZeroQuadraticCoefficientStops) {
  ChargedForm flat;
  flat.lambda = 1, flat.mu = 2, flat.nu = 3, flat.kappa = 0, flat.V = 5;
  for (auto [alpha, line] : {std::pair{false, "ERROR: SUBROUTINE COULCH  P11P= 0.00000E+00\n"},
                             std::pair{true, "ERROR:   SUBROUTINE COULCH  P11A= 0.00000E+00\n"}}) {
    std::ostringstream text;
    Printer iout(&text);
    EXPECT_THROW(COULCH(flat, alpha, iout), RunStop);
    EXPECT_EQ(text.str(), line);
  }
}

// Light targets leave the Chatterjee forms: 12C through a negative value, 16O through a
// threshold without a real root.  Either way the whole table is the sharp-cutoff one: a neutron
// shape without the join factor and without the 50 MeV cap.
TEST(InverseCrossSections, SharpCutoffFallbacks) {
  struct Case {
    float Z, A;
    const char* notice;
  } cases[] = {
      {6, 12, " FOR Z TREATED BLANN SHARP CUTOFF APPROX. IS USED\n"},
      {8, 16, " FOR ZEFF=   8.0 AEFF=  16.0 BLANN SHARP CUTOFF CR SECT IS TAKEN\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.A);
    Inverse t(c.Z, c.A);
    EXPECT_EQ(t.text.str(), c.notice);
    const float Rn = 1.21f * (std::pow(c.A - 1, 0.3333f) + 1);
    for (int i : {1, 1000}) {
      const float r = 3.4f / std::sqrt(t.e(i) + 0.5f) + Rn;
      EXPECT_NEAR(t.sigma(i, 1), 31.42f * r * r, 1e-4f * t.sigma(i, 1));
    }
    for (int i = 1; i <= NINV; ++i)
      for (int j = 1; j <= 6; ++j) ASSERT_GE((*t.sig)(i, j), 0.0f) << i << " " << j;
  }
}

// With the smooth alpha form kept (the improved model), a light target whose alpha form has no
// threshold keeps every smooth form: its alphas tunnel below the sharp cut-off's barrier (4.2 MeV
// for Al-27) and, above it, are not held to the sharp cut-off's geometric 0.9 b.  Its neutrons
// are the smooth ones, joined at 1 MeV.  A target whose alpha form has a threshold, or a form
// that goes below zero, is the same either way.
TEST(InverseCrossSections, SmoothAlphaFormsKeptForLightTargets) {
  Inverse sharp(13, 27), smooth(13, 27, 0.5f, true);
  EXPECT_NE(sharp.text.str(), "");
  EXPECT_EQ(smooth.text.str(), "");
  const int i3 = 7, i15 = 31;  // 3.25 and 15.25 MeV
  EXPECT_EQ(sharp.sigma(i3, 6), 0.0f);
  EXPECT_GT(smooth.sigma(i3, 6), 0.0f);
  EXPECT_GT(smooth.sigma(i15, 6), 1.5f * sharp.sigma(i15, 6));
  EXPECT_GT(smooth.sigma(i15, 6), 900.0f);
  Inverse fine(13, 27, 0.001f, true);  // bins 1000 and 1001 at 0.9995 and 1.0005 MeV
  EXPECT_NEAR(fine.sigma(1000, 1), fine.sigma(1001, 1), 1e-3f * fine.sigma(1001, 1));
  for (auto [Z, A] : {std::pair{26.f, 56.f}, std::pair{6.f, 12.f}}) {
    Inverse plain(Z, A), kept(Z, A, 0.5f, true);
    EXPECT_EQ(plain.text.str(), kept.text.str());
    for (int i = 1; i <= NINV; ++i)
      for (int j = 1; j <= 6; ++j) ASSERT_EQ((*plain.sig)(i, j), (*kept.sig)(i, j)) << A;
  }
}

}  // namespace
}  // namespace velmo
