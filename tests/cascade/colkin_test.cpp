#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "base/particles.hpp"
#include "cascade/colkin.hpp"
#include "cascade/coltst.hpp"
#include "support/cascade_fixture.hpp"

namespace velmo {
namespace {

using velmo::testing::CascadeFixture;
using velmo::testing::CascadeRun;

constexpr double kTwoPi = 6.283185307179586;

Particle moving(int type, float mass, float t, Vec3 dir, Vec3 pos, int zone) {
  Particle q;
  q.type = type;
  q.mass = mass;
  q.t = t;
  q.e = mass + t;
  q.p = std::sqrt((2 * mass + t) * t);
  const float n = norm(dir);
  q.px = q.p * dir.x / n, q.py = q.p * dir.y / n, q.pz = q.p * dir.z / n;
  q.x = pos.x, q.y = pos.y, q.z = pos.z;
  q.r = norm(pos);
  q.zone = zone;
  return q;
}

void set_partner(EventState& ev, int kpart, Vec3 p2) {
  ev.KPART = kpart;
  ev.PX2 = p2.x, ev.PY2 = p2.y, ev.PZ2 = p2.z;
  ev.Q = norm(p2);
}

// The scattering angle (c, phi) that took p* into p*', in the frame that COLKIN builds around p*.
void recover_angle(const CollisionWork& w, double& c, double& phi) {
  const Vec3 ps = w.PSTAR, psp = w.PSTARP;
  const double pn = norm(ps);
  c = dot(ps, psp) / (pn * pn);
  const Vec3 a =
      std::fabs(ps.z) >= 1e-6f ? Vec3{400, 400, -400 * (ps.x + ps.y) / ps.z} : Vec3{0, 0, 400};
  const Vec3 b = cross(ps, a);
  const double x = dot(psp, a) / (pn * norm(a)), y = dot(psp, b) / (pn * norm(b));
  phi = std::atan2(y, x);
  if (phi < 0) phi += kTwoPi;
}

// Every collision conserves energy and momentum, leaves both particles on their mass shells,
// keeps the centre-of-mass momentum's length and turns it by the angle asked for.
TEST(CollisionKinematics, FourMomentumConservedOverRandomCollisions) {
  CascadeFixture f;
  CascadeRun& ctx = *f.ctx;
  struct Pair {
    int t1;
    float m1;
    int kpart;
  };
  const Pair pairs[] = {{1, 939.5731f, 2},          // unlike nucleons
                        {2, 938.2796f, 2},          // like nucleons
                        {1, 939.5731f, 3},          // nucleon on an alpha cluster
                        {3, 3728.35f, 1},           // alpha on a nucleon
                        {2, 0.25f * 3728.35f, 1}};  // nucleon of a broken alpha
  std::mt19937 gen(12345);
  std::uniform_real_distribution<float> uni(0.0f, 1.0f);
  auto direction = [&] {
    float c = 1 - 2 * uni(gen), ph = 6.283185f * uni(gen), s = std::sqrt(1 - c * c);
    return Vec3{s * std::cos(ph), s * std::sin(ph), c};
  };
  for (int n = 0; n < 5000; ++n) {
    const Pair& pr = pairs[n % 5];
    const float t1 = 1.0f + 999.0f * uni(gen);
    ctx.ev.cur = moving(pr.t1, pr.m1, t1, direction(), Vec3{1, 2, 3}, 1);
    set_partner(ctx.ev, pr.kpart, (400.0f * uni(gen)) * direction());
    const float c = 1 - 2 * uni(gen), phi = 6.283185f * uni(gen);

    collision_frame(ctx);
    float T1 = 0, T2 = 0;
    scatter_cm(ctx, c, phi, T1, T2);
    const CollisionWork& w = ctx.coll.w;
    const Vec3 q1 = lab_momentum(w, +1), q2 = lab_momentum(w, -1);

    const Particle& cur = ctx.ev.cur;
    const double m1 = cur.mass, m2 = rest_mass_c(pr.kpart);
    const Vec3 p2{ctx.ev.PX2, ctx.ev.PY2, ctx.ev.PZ2};
    const double e_in = cur.e + std::sqrt(double(dot(p2, p2)) + m2 * m2);
    const Vec3 p_in = momentum(cur) + p2, p_out = q1 + q2;
    const double tol = 3e-6 * e_in;
    SCOPED_TRACE(::testing::Message() << "collision " << n << " t1=" << t1);
    ASSERT_NEAR(T1 + m1 + T2 + m2, e_in, tol);
    ASSERT_NEAR(p_out.x, p_in.x, tol);
    ASSERT_NEAR(p_out.y, p_in.y, tol);
    ASSERT_NEAR(p_out.z, p_in.z, tol);
    ASSERT_NEAR(std::sqrt(double(dot(q1, q1)) + m1 * m1) - m1, T1, tol);
    ASSERT_NEAR(std::sqrt(double(dot(q2, q2)) + m2 * m2) - m2, T2, tol);
    ASSERT_NEAR(norm(w.PSTARP), norm(w.PSTAR), 1e-5 * norm(w.PSTAR) + 1e-4);
    double c_back, phi_back;
    recover_angle(w, c_back, phi_back);
    ASSERT_NEAR(c_back, c, 1e-4);
    if (std::fabs(c) < 0.999f) {
      ASSERT_NEAR(std::cos(phi_back - phi), 1.0, 1e-4);
    }
  }
}

// Relative energy: the kinetic energy of particle 1 in the rest frame of the partner.
TEST(CollisionKinematics, RelativeEnergyWithAPartnerAtRest) {
  CascadeFixture f;
  CascadeRun& ctx = *f.ctx;
  ctx.ev.cur = moving(1, 939.5731f, 150.0f, Vec3{0, 1, 1}, Vec3{}, 1);
  set_partner(ctx.ev, 2, Vec3{});
  collision_frame(ctx);
  EXPECT_NEAR(ctx.coll.w.TREL, 150.0f, 1e-3);
  EXPECT_EQ(ctx.coll.w.AM2, 938.2796f);
  EXPECT_EQ(ctx.coll.w.KT2, 2);
}

struct NpCase {
  float trel;
  float A, B, C, w;  // interpolated coefficients and the weight of the backward term
};

TEST(Npdraw, CoefficientsAndComponentProbabilities) {
  const NpCase cases[] = {
      {20.0f, 802.0f, 3.5f, 3.5f, 0.2f},         // first interval
      {40.0f, 12.0f, 7.0f, 7.0f, 0.2f},          // a grid energy belongs to the interval below
      {300.0f, 1.75f, 3.6f, 5.807143f, 0.2f},    // 300 MeV: the n = 4 column
      {310.0f, 1.725f, 3.6f, 7.965f, 1.0f / 7},  // above it: the n = 6 column
      {540.0f, 1.05f, 3.6f, 5.95f, 1.0f / 7},    // the last interval
      // Above the table, the law of 560 MeV (extrapolated linearly, A would be 0.9 at 600 MeV,
      // 0 at 960 MeV and -0.93 at 1333 MeV, where C reaches 0).
      {560.0f, 1.0f, 3.6f, 5.8f, 1.0f / 7},
      {600.0f, 1.0f, 3.6f, 5.8f, 1.0f / 7},
      {960.0f, 1.0f, 3.6f, 5.8f, 1.0f / 7},
      {1333.0f, 1.0f, 3.6f, 5.8f, 1.0f / 7},
      {20000.0f, 1.0f, 3.6f, 5.8f, 1.0f / 7},
  };
  for (const NpCase& k : cases) {
    SCOPED_TRACE(k.trel);
    CascadeFixture f;
    float c, phi;
    NPDRAW(*f.ctx, k.trel, c, phi);
    const CollisionWork& w = f.ctx->coll.w;
    const double a = k.A, b = k.B / 4, g = k.w * k.C, S = 2 * a + b + g;
    EXPECT_NEAR(w.P1, a / S, 2e-5);
    EXPECT_NEAR(w.P2 - w.P1, b / S, 2e-5);
    EXPECT_NEAR(w.P3 - w.P2, a / S, 2e-5);
    EXPECT_NEAR(w.P4 - w.P3, g / S, 2e-5);
    EXPECT_NEAR(w.QEXP, k.w, 1e-7);
    EXPECT_EQ(f.ctx->coll.NPDTST, 1);
    EXPECT_EQ(f.ctx->coll.NPDOVL, k.trel > 560.0f ? 1 : 0);
  }
}

// At every relative energy the four components have non-negative probabilities that add up to
// 1, and above the table the same random numbers give the same angles as at 560 MeV.
TEST(Npdraw, AValidLawAtEveryEnergy) {
  CascadeFixture f;
  for (float trel = 0.5f; trel < 30000.0f; trel *= 1.05f) {
    SCOPED_TRACE(trel);
    const Rng start = f.ctx->rng;
    float c, phi, c560, phi560;
    NPDRAW(*f.ctx, trel, c, phi);
    const CollisionWork w = f.ctx->coll.w;
    ASSERT_GE(w.P1, 0.0f);
    ASSERT_GE(w.P2, w.P1);
    ASSERT_GE(w.P3, w.P2);
    ASSERT_GE(w.P4, w.P3);
    ASSERT_NEAR(w.P4, 1.0f, 1e-6f);
    ASSERT_GE(c, -1.0f);
    ASSERT_LE(c, 1.0f);
    if (trel > 560.0f) {
      f.ctx->rng = start;
      NPDRAW(*f.ctx, 560.0f, c560, phi560);
      ASSERT_EQ(c, c560);
      ASSERT_EQ(phi, phi560);
    }
  }
}

TEST(Npdraw, BackwardWeightContinuousAt300MeV) {
  CascadeFixture f;
  float c, phi;
  NPDRAW(*f.ctx, 300.0f, c, phi);
  const CollisionWork below = f.ctx->coll.w;
  NPDRAW(*f.ctx, 300.0001f, c, phi);
  const CollisionWork above = f.ctx->coll.w;
  EXPECT_NEAR(below.P4 - below.P3, above.P4 - above.P3, 1e-5);
  EXPECT_EQ(below.QEXP, 0.2f);
  EXPECT_EQ(above.QEXP, 0.14285713f);
}

// The sampled cosines follow the four components: forward isotropic and B c^3 terms, backward
// isotropic and C |c|^n terms (n = 4 up to 300 MeV, 6 above).
TEST(Npdraw, SampledCosinesFollowTheLaw) {
  struct Law {
    float trel;
    double A, B, C, w;
  };
  // Above the table (1000 and 3000 MeV) the law of 560 MeV.
  for (const Law& L :
       {Law{100.0f, 4.25, 7.35, 8.65, 0.2}, Law{460.0f, 1.25, 3.6, 6.55, 1.0 / 7},
        Law{1000.0f, 1.0, 3.6, 5.8, 1.0 / 7}, Law{3000.0f, 1.0, 3.6, 5.8, 1.0 / 7}}) {
    SCOPED_TRACE(L.trel);
    CascadeFixture f;
    const double a = L.A, b = L.B / 4, g = L.w * L.C, S = 2 * a + b + g, n = 1 / L.w - 1;
    int forward = 0;
    double sum_fwd = 0, sum_bwd = 0;
    const int N = 200000;
    for (int i = 0; i < N; ++i) {
      float c, phi;
      NPDRAW(*f.ctx, L.trel, c, phi);
      ASSERT_GE(c, -1.0f);
      ASSERT_LE(c, 1.0f);
      ASSERT_GE(phi, 0.0f);
      ASSERT_LT(phi, 6.2832f);
      if (c > 0)
        ++forward, sum_fwd += c;
      else
        sum_bwd -= c;
    }
    EXPECT_NEAR(double(forward) / N, (a + b) / S, 0.0045);
    EXPECT_NEAR(sum_fwd / forward, (0.5 * a + 0.8 * b) / (a + b), 0.004);
    EXPECT_NEAR(sum_bwd / (N - forward), (0.5 * a + g * (n + 1) / (n + 2)) / (a + g), 0.004);
    EXPECT_EQ(f.ctx->coll.NPDTST, N);
    EXPECT_EQ(f.ctx->coll.NPDOVL, L.trel > 560.0f ? N : 0);
  }
}

// No component selected (the cumulative probabilities do not reach u): a diagnostic on the
// console and units 1, 8 and 12, and the backward C |c|^n component.
TEST(Npdraw, NoComponentSelected) {
  CascadeFixture f;
  CascadeRun& ctx = *f.ctx;
  std::ostringstream sho, lib;
  ctx.out.unit(1).attach(&sho);
  ctx.out.unit(12).attach(&lib);
  float c = 2, phi;
  NPDRAW(ctx, std::nanf(""), c, phi);
  EXPECT_LE(c, 0.0f);
  EXPECT_GE(c, -1.0f);
  const std::string text = f.console_text.str();
  EXPECT_EQ(text.rfind("CONTROL NPDRAW\n", 0), 0u) << text;
  EXPECT_EQ(text.size(), 15u + 5 * 15 + 1) << text;
  EXPECT_EQ(sho.str(), text);
  EXPECT_EQ(lib.str(), text);
  EXPECT_EQ(f.ful_text.str(), text);
}

TEST(AlphaClusterLaw, EdgesOfF) {
  EXPECT_NEAR(alpha_law_f(29.9999f), 0.12f, 1e-6);
  EXPECT_NEAR(alpha_law_f(30.0f), 0.1217f, 2e-4);
  EXPECT_NEAR(alpha_law_f(165.0f), 0.3688948f, 2e-5);
  EXPECT_EQ(alpha_law_f(165.001f), 0.3688948f);
  EXPECT_EQ(alpha_law_f(180.0f), 0.3688948f);
  EXPECT_EQ(alpha_law_f(0.0f), 0.0f);
}

// The rejection loop accepts theta (uniform in 0..180 degrees) with probability
// min(1, g sin(theta) exp(-sqrt(e) f) / h), h = 1.91 - 0.238 ln e.
TEST(AlphaClusterLaw, SampledAnglesFollowTheAcceptance) {
  const float e = 20.0f;
  const double q = std::sqrt(e), h = 1.91 - 0.238 * std::log(e);
  double num = 0, den = 0;
  for (int i = 0; i < 18000; ++i) {
    const double th = (i + 0.5) * 0.01;
    const double acc = std::clamp(alpha_law_g(float(th)) * std::sin(th * M_PI / 180) *
                                      std::exp(-q * alpha_law_f(float(th))) / h,
                                  0.0, 1.0);
    num += std::cos(th * M_PI / 180) * acc;
    den += acc;
  }
  CascadeFixture f;
  double sum = 0;
  const int N = 100000;
  for (int i = 0; i < N; ++i) {
    float c, phi;
    alpha_cluster_angle(*f.ctx, e, c, phi);
    sum += c;
  }
  EXPECT_NEAR(sum / N, num / den, 0.006);
}

// A vanishing or negative energy (two particles moving alike) still gives an angle.
TEST(AlphaClusterLaw, NoEnergyStillEndsTheLoop) {
  CascadeFixture f;
  for (float e : {0.0f, -0.5f, 1e-30f}) {
    float c = 2, phi = -1;
    alpha_cluster_angle(*f.ctx, e, c, phi);
    EXPECT_GE(c, -1.0f);
    EXPECT_LE(c, 1.0f);
    EXPECT_GE(phi, 0.0f);
  }
}

// The order of the random numbers in each law: isotropic cosine then azimuth; NPDRAW component,
// azimuth, cosine; the alpha-cluster law azimuth, one unused number, then pairs (theta, test).
TEST(CollisionKinematics, RandomNumberOrderOfEachKind) {
  struct KindCase {
    int kind;
    int t1;
    float m1;
    int kpart;
  };
  for (const KindCase& k : {KindCase{1, 1, 939.5731f, 2}, KindCase{2, 1, 939.5731f, 1},
                            KindCase{3, 1, 939.5731f, 3}, KindCase{4, 3, 3728.35f, 1}}) {
    SCOPED_TRACE(k.kind);
    CascadeFixture f;
    CascadeRun& ctx = *f.ctx;
    f.zonset();
    ctx.fixed.IMOM = 0;
    ctx.ev.cur = moving(k.t1, k.m1, 180.0f, Vec3{0.3f, 0.1f, 1}, Vec3{0.5f, 0, 0}, 1);
    ctx.ev.KIND = k.kind;
    set_partner(ctx.ev, k.kpart, Vec3{40, -70, 20});
    Rng copy = ctx.rng;
    float u[64];
    for (float& x : u) x = copy.RAN();
    COLKIN(ctx);
    const CollisionWork& w = ctx.coll.w;
    double c, phi;
    recover_angle(w, c, phi);
    double c_exp = 0, phi_exp = 0;
    if (k.kind == 2) {
      c_exp = 1 - 2 * u[0];
      phi_exp = 6.283185 * u[1];
    } else if (k.kind == 1) {
      const float v = u[0], a = u[2];
      phi_exp = 6.283185 * u[1];
      c_exp = v <= w.P1   ? 1 - a
              : v <= w.P2 ? std::pow(1 - a, 0.25)
              : v <= w.P3 ? -a
                          : -std::pow(a, w.QEXP);
    } else {
      phi_exp = 6.283185 * u[0];
      const float e = k.kind == 3 ? w.TREL : w.TREL / 4;
      const float q = std::sqrt(e), h = 1.91f - 0.238f * std::log(e);
      int i = 2;
      for (;; i += 2) {
        ASSERT_LT(i + 1, 64);
        const float th = 180 * u[i];
        if (alpha_law_g(th) * std::sin(3.1415925f * th / 180) * std::exp(-q * alpha_law_f(th)) -
                u[i + 1] * h >=
            0)
          break;
      }
      c_exp = std::cos(3.1415925f * 180 * u[i] / 180);
    }
    EXPECT_NEAR(c, c_exp, 1e-4);
    EXPECT_NEAR(std::cos(phi - phi_exp), 1.0, 1e-5);
    EXPECT_NEAR(std::sin(phi - phi_exp), 0.0, 3e-3);
  }
}

struct PickUp : ::testing::Test {
  CascadeFixture f;
  CascadeRun& ctx = *f.ctx;
  const int k = 3;
  void SetUp() override {
    f.zonset();
    ctx.ev.KIND = 6;
  }
  // A neutron in zone k at radius r along x, moving along dir, meeting a cluster of momentum p2.
  void collide(float t, Vec3 dir, float r, Vec3 p2 = Vec3{}) {
    ctx.ev.cur = moving(1, 939.5731f, t, dir, Vec3{r, 0, 0}, k);
    set_partner(ctx.ev, 4, p2);
  }
};

TEST_F(PickUp, BelowTheFermiEnergyOrTheCutOff) {
  const ZoneModel& z = ctx.zone;
  collide(z.TF(3, k) - 0.5f, Vec3{1, 0, 0}, 0.0f);
  const Particle before = ctx.ev.cur;
  EXPECT_EQ(COLKIN(ctx), Next::flies_on);
  EXPECT_EQ(ctx.ev.cur.type, before.type);
  EXPECT_EQ(ctx.ev.cur.t, before.t);
  EXPECT_EQ(ctx.ev.INTER, 0);
  EXPECT_EQ(ctx.ev.NHOLN + ctx.ev.NHOLP, 0);

  // Below the cut-off the alpha stays in the nucleus; the cluster (a neutron and two protons with
  // the leading neutron) has left its three holes each time.
  collide(z.TF(3, k) + z.BONCUT(3) - 0.5f, Vec3{1, 0, 0}, 0.0f);
  ctx.ev.NSTACK = 2;
  EXPECT_EQ(COLKIN(ctx), Next::from_stack);
  EXPECT_EQ(ctx.ev.INTER, 0);
  ctx.ev.NSTACK = 0;
  EXPECT_EQ(COLKIN(ctx), Next::cascade_ends);
  EXPECT_EQ(ctx.ev.INTER, 1);
  EXPECT_EQ(ctx.coll.LIMIT, 0);
  EXPECT_EQ(ctx.ev.NHOLN, 2);
  EXPECT_EQ(ctx.ev.NHOLP, 4);
}

TEST_F(PickUp, FormsAnAlpha) {
  const Vec3 p2{60, 0, 80};
  collide(150.0f, Vec3{1, 0, 0}, 0.5f * ctx.zone.RZ(k), p2);
  const Vec3 sum = momentum(ctx.ev.cur) + p2;
  EXPECT_EQ(COLKIN(ctx), Next::interacted);
  const Particle& a = ctx.ev.cur;
  const float T = 100.0f * 100.0f / (2 * 2794.5f) + 150.0f;
  const float p = std::sqrt(T * (T + 7452));
  EXPECT_EQ(a.type, 3);
  EXPECT_EQ(a.mass, 3726.0f);
  EXPECT_NEAR(a.t, T, 1e-4);
  EXPECT_NEAR(a.e, T + 3726, 1e-3);
  EXPECT_NEAR(a.p, p, 1e-3);
  EXPECT_NEAR(a.px, p * sum.x / norm(sum), 1e-3);
  EXPECT_NEAR(a.pz, p * sum.z / norm(sum), 1e-3);
  EXPECT_EQ(a.x, 0.5f * ctx.zone.RZ(k));
  EXPECT_EQ(ctx.ev.INTER, 1);
  EXPECT_EQ(ctx.ev.NHOLN, 1);
  EXPECT_EQ(ctx.ev.NHOLP, 2);
}

TEST_F(PickUp, OrbitalRuleWhateverImom) {
  for (int imom : {0, 1}) {
    ctx.fixed.IMOM = imom;
    ctx.coll.LIMIT = 0;
    // Tangential at the outer edge of the zone: more angular momentum than the next zone allows.
    collide(150.0f, Vec3{0, 1, 0}, 0.999f * ctx.zone.RZ(k));
    EXPECT_EQ(COLKIN(ctx), Next::flies_on) << imom;
    EXPECT_EQ(ctx.ev.cur.type, 1);
    EXPECT_EQ(ctx.coll.LIMIT, 1);
    EXPECT_EQ(ctx.ev.NHOLN + ctx.ev.NHOLP, 0);
  }
}

}  // namespace
}  // namespace velmo
