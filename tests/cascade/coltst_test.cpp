#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "cascade/coltst.hpp"
#include "cascade/memin.hpp"
#include "support/cascade_fixture.hpp"
#include "support/next_uniform.hpp"

namespace velmo {
namespace {

using velmo::testing::CascadeFixture;
using velmo::testing::CascadeRun;
using velmo::testing::set_next_uniform;
using velmo::testing::TargetSetup;

// A collision seen in its centre-of-mass frame at rest in the lab (beta = 0): particle 1 leaves
// with momentum p, particle 2 with -p.  The current particle sits in zone k at position pos.
struct Acceptance : ::testing::Test {
  CascadeFixture f;
  CascadeRun& ctx = *f.ctx;
  const ZoneModel& z = ctx.zone;
  const int k = 2;

  explicit Acceptance(const TargetSetup& s = {}) : f(s) {}
  void SetUp() override {
    f.zonset();
    ctx.fixed.IMOM = 0;
  }

  void collision(int t1, int t2, Vec3 p = Vec3{0, 0, 300}, Vec3 pos = Vec3{0.5f, 0, 0}) {
    Particle& c = ctx.ev.cur;
    c = Particle{};
    c.type = t1;
    c.mass = rest_mass_c(t1);
    c.t = 42.0f;
    c.e = c.mass + c.t;
    c.x = pos.x, c.y = pos.y, c.z = pos.z;
    c.r = norm(pos);
    c.zone = k;
    CollisionWork& w = ctx.coll.w;
    w = CollisionWork{};
    w.KT2 = t2;
    w.AM2 = rest_mass_c(t2);
    w.PSTARP = p;
    const float pp = dot(p, p);
    w.G1 = std::sqrt(pp + c.mass * c.mass);
    w.G2 = std::sqrt(pp + w.AM2 * w.AM2);
  }
  // Energies relative to the thresholds BONCUT(t) + TF(t, k).
  float cut(int t) const { return z.BONCUT(t) + z.TF(t, k); }
};

TEST_F(Acceptance, PauliBlockingOfEitherParticle) {
  for (int which : {1, 2}) {
    ctx.coll.PAULI = 0;
    collision(1, 2);
    const float slow = z.TF(which == 1 ? 1 : 2, k) - 0.01f;
    const Particle before = ctx.ev.cur;
    EXPECT_EQ(COLTST(ctx, which == 1 ? slow : 200.0f, which == 2 ? slow : 200.0f), Next::flies_on);
    EXPECT_EQ(ctx.coll.PAULI, 1);
    EXPECT_EQ(ctx.ev.cur.t, before.t);
    EXPECT_EQ(ctx.ev.NSTACK, 0);
    EXPECT_EQ(ctx.ev.INTER, 0);
  }
}

TEST_F(Acceptance, RejectionRestoresTheBrokenAlpha) {
  collision(3, 1);
  MEMDEC(ctx, 1);  // the alpha, saved before its break-up
  const Particle alpha = ctx.ev.cur;
  collision(2, 1);  // one nucleon of it collides
  ctx.ev.IBRK = 1;
  EXPECT_EQ(COLTST(ctx, 0.0f, 200.0f), Next::flies_on);
  EXPECT_EQ(ctx.ev.cur.type, 3);
  EXPECT_EQ(ctx.ev.cur.mass, alpha.mass);
  EXPECT_EQ(ctx.ev.saved_alpha.type, 0);
}

TEST_F(Acceptance, FourOutcomes) {
  const Vec3 p{30, 40, 120};
  const float fast = cut(1) + 5, slow = cut(1) - 1;

  collision(1, 1, p);  // both fast: particle 1 goes on, particle 2 onto the stack
  EXPECT_EQ(COLTST(ctx, fast, fast + 1), Next::interacted);
  EXPECT_EQ(ctx.ev.INTER, 1);
  ASSERT_EQ(ctx.ev.NSTACK, 1);
  const Particle& s = ctx.ev.stack(1);
  EXPECT_EQ(s.t, fast + 1);
  EXPECT_EQ(s.px, -30.0f);
  EXPECT_EQ(s.pz, -120.0f);
  EXPECT_EQ(s.x, 0.5f);
  EXPECT_EQ(s.zone, k);
  EXPECT_EQ(ctx.ev.cur.t, fast);
  EXPECT_EQ(ctx.ev.cur.pz, 120.0f);
  EXPECT_NEAR(ctx.ev.cur.p, 130.0f, 1e-4);

  ctx.ev = EventState{};
  collision(1, 1, p);  // only particle 1 fast
  EXPECT_EQ(COLTST(ctx, fast, slow), Next::interacted);
  EXPECT_EQ(ctx.ev.NSTACK, 0);
  EXPECT_EQ(ctx.ev.cur.t, fast);

  ctx.ev = EventState{};
  collision(3, 1, p);  // only particle 2 fast: it becomes the current particle
  EXPECT_EQ(COLTST(ctx, z.TF(3, k) + 1, fast), Next::interacted);
  EXPECT_EQ(ctx.ev.cur.type, 1);
  EXPECT_EQ(ctx.ev.cur.mass, 939.5731f);
  EXPECT_EQ(ctx.ev.cur.t, fast);
  EXPECT_EQ(ctx.ev.cur.e, 939.5731f + fast);
  EXPECT_EQ(ctx.ev.cur.px, -30.0f);
  EXPECT_EQ(ctx.ev.INTER, 1);

  ctx.ev = EventState{};
  collision(1, 1, p);  // both slow, with the stack holding particles: take the next one
  ctx.ev.NSTACK = 3;
  EXPECT_EQ(COLTST(ctx, slow, slow), Next::from_stack);
  EXPECT_EQ(ctx.ev.INTER, 0);
  ctx.ev.NSTACK = 0;  // ... and with the stack empty: the cascade ends
  EXPECT_EQ(COLTST(ctx, slow, slow), Next::cascade_ends);
  EXPECT_EQ(ctx.ev.INTER, 1);
}

TEST_F(Acceptance, SlowProtonTunnelling) {
  const int out = z.NZONE + 1;
  const float V = z.BONCUT(2) + z.TF(2, out);
  auto P = [&](float T) {
    const double x = (T - z.TF(2, k) + z.TF(2, out)) / V;
    return std::exp(-(2 * z.RC * std::sqrt(V) / 4.5) *
                    (std::acos(std::sqrt(x)) / std::sqrt(x) - std::sqrt(1 - x)));
  };
  const float fast = cut(1) + 5;

  // No energy outside the nucleus: no random number, the proton stays slow.
  const float bound = z.TF(2, k) - z.TF(2, out);
  collision(2, 1);
  const Rng before = ctx.rng;
  EXPECT_EQ(COLTST(ctx, bound, fast), Next::interacted);
  EXPECT_EQ(ctx.rng.state, before.state);
  EXPECT_EQ(ctx.ev.cur.type, 1);  // only the neutron went on
  EXPECT_EQ(ctx.ev.NSTACK, 0);

  // Half-way to the barrier: fast when u is not above P.
  const float T = bound + 0.5f * V;
  const double p = P(T);
  ASSERT_GT(p, 0.01);
  ASSERT_LT(p, 0.99);
  for (double u : {0.98 * p, 1.02 * p}) {
    ctx.ev = EventState{};
    collision(2, 1);
    set_next_uniform(ctx.rng, u);
    EXPECT_EQ(COLTST(ctx, T, fast), Next::interacted);
    EXPECT_EQ(ctx.ev.NSTACK, u < p ? 1 : 0) << u;
    EXPECT_EQ(ctx.ev.cur.type, u < p ? 2 : 1) << u;
  }

  // At the barrier itself the proton always passes.
  ctx.ev = EventState{};
  collision(2, 1);
  set_next_uniform(ctx.rng, 0.9999);
  EXPECT_EQ(COLTST(ctx, cut(2), fast), Next::interacted);
  EXPECT_EQ(ctx.ev.NSTACK, 1);

  // Two slow protons: particle 1 draws first.  Find a place in the stream where exactly one of
  // the next two numbers lets its proton through.
  for (int first : {1, 2}) {
    ctx.ev = EventState{};
    collision(2, 2);
    Rng probe = ctx.rng;
    for (;;) {
      const Rng start = probe;
      const double u1 = probe.RAN(), u2 = Rng(probe).RAN();
      if ((u1 <= p) == (first == 1) && (u2 <= p) == (first == 2)) {
        ctx.rng = start;
        break;
      }
    }
    EXPECT_EQ(COLTST(ctx, T, T), Next::interacted);
    EXPECT_EQ(ctx.ev.NSTACK, 0);
    EXPECT_EQ(ctx.ev.cur.pz, first == 1 ? 300.0f : -300.0f);
  }
}

float kinetic(float p, float m) { return std::sqrt(p * p + m * m) - m; }

TEST_F(Acceptance, EnergyRuleUnderImom) {
  const int out = z.NZONE + 1;
  // Energy outside the nucleus against the projectile's T0 = 14 MeV; the momentum is radial, so
  // the orbital rule does not act.
  for (float outside : {13.9f, 14.1f})
    for (int imom : {1, 0}) {
      ctx.fixed.IMOM = imom;
      ctx.ev = EventState{};
      collision(1, 1, Vec3{300, 0, 0});
      const float T1 = z.TF(1, k) - z.TF(1, out) + outside;
      const Next expected = imom == 1 && outside > 14.0f ? Next::flies_on : Next::interacted;
      EXPECT_EQ(COLTST(ctx, T1, cut(1) - 1), expected) << outside << " IMOM=" << imom;
      EXPECT_EQ(ctx.coll.PAULI, 0);
      EXPECT_EQ(ctx.coll.LIMIT, 0);
    }
}

TEST_F(Acceptance, OrbitalRuleUnderImom) {
  // Tangential at the outer edge of the zone: the next zone cannot hold this angular momentum.
  const Vec3 p{0, 400, 0}, edge{0.999f * z.RZ(k), 0, 0};
  const float T = kinetic(400, 939.5731f);
  ASSERT_GT(T, cut(1));
  ctx.params.T0 = 200;  // enough energy for the energy rule
  for (int imom : {1, 0}) {
    ctx.fixed.IMOM = imom;
    ctx.coll.LIMIT = 0;
    ctx.ev = EventState{};
    collision(1, 1, p, edge);
    EXPECT_EQ(COLTST(ctx, T, T), imom == 1 ? Next::flies_on : Next::interacted);
    EXPECT_EQ(ctx.coll.LIMIT, imom == 1 ? 1 : 0);  // counted once, for particle 2
    EXPECT_EQ(ctx.ev.NSTACK, imom == 1 ? 0 : 1);
  }
  // Well inside the zone the same particles pass.
  ctx.fixed.IMOM = 1;
  ctx.ev = EventState{};
  collision(1, 1, p, Vec3{0.3f * z.RZ(k), 0, 0});
  EXPECT_EQ(COLTST(ctx, T, T), Next::interacted);
}

// The bound of the energy rule is the energy available to the outgoing nucleon: T0 plus the
// projectile's separation energy minus the nucleon's own, for every projectile.
TEST(EnergyRule, BoundByProjectileAndNucleon) {
  struct Case {
    int iproj, t;
    float bound;
  };
  const float T0 = 14, QN = 11.2f, QP = 10.2f, QA = 7.0f;
  for (const Case& c : {Case{1, 1, T0}, Case{1, 2, T0 + QN - QP}, Case{2, 1, T0 + QP - QN},
                        Case{2, 2, T0}, Case{3, 1, T0 + QA - QN}, Case{3, 2, T0 + QA - QP}}) {
    SCOPED_TRACE(::testing::Message() << "IPROJ=" << c.iproj << " t=" << c.t);
    TargetSetup s;
    s.iproj = c.iproj;
    CascadeFixture f(s);
    f.zonset();
    CascadeRun& ctx = *f.ctx;
    const ZoneModel& z = ctx.zone;
    EXPECT_FLOAT_EQ(energy_bound(ctx, c.t), c.bound);
    // A nucleon at the centre, moving out radially, with the bound's energy outside, give or take.
    ctx.ev.cur.x = 0.5f, ctx.ev.cur.r = 0.5f, ctx.ev.cur.zone = 1;
    ctx.coll.w = CollisionWork{};
    ctx.coll.w.PSTARP = Vec3{200, 0, 0};
    const float base = z.TF(c.t, 1) - z.TF(c.t, z.NZONE + 1);
    EXPECT_TRUE(limitation_rules(ctx, 1, base + c.bound - 0.05f, rest_mass_c(c.t), c.t));
    EXPECT_FALSE(limitation_rules(ctx, 1, base + c.bound + 0.05f, rest_mass_c(c.t), c.t));
  }
}

TEST(ParticleStack, TwentyEntriesThenTheRunStops) {
  CascadeFixture f;
  CascadeRun& ctx = *f.ctx;
  ctx.ev.NSTACK = 19;
  ctx.coll.SEC.t = 5.0f;
  MEMIN(ctx);
  EXPECT_EQ(ctx.ev.NSTACK, 20);
  EXPECT_EQ(ctx.ev.stack(20).t, 5.0f);
  EXPECT_THROW(MEMIN(ctx), RunStop);
  const std::string msg = " SUBR MEMIN. ARRAYS LIMIT EXCEEDED. N=  21\n";
  EXPECT_EQ(f.console_text.str(), msg);
  EXPECT_EQ(f.ful_text.str(), msg);
}

TEST(ParticleStack, SavedAlphaSlot) {
  CascadeFixture f;
  CascadeRun& ctx = *f.ctx;
  ctx.ev.cur.type = 3;
  ctx.ev.cur.t = 80.0f;
  MEMDEC(ctx, 7);  // any M but 2 saves
  ctx.ev.cur.type = 1;
  ctx.ev.cur.t = 20.0f;
  MEMDEC(ctx, 2);
  EXPECT_EQ(ctx.ev.cur.type, 3);
  EXPECT_EQ(ctx.ev.cur.t, 80.0f);
  // The slot is empty now: a second restore stops the run.
  EXPECT_THROW(MEMDEC(ctx, 2), RunStop);
  const std::string msg = "ERROR IN MEMDEC    M1=  0\n";
  EXPECT_EQ(f.console_text.str(), msg);
  EXPECT_EQ(f.ful_text.str(), msg);
}

}  // namespace
}  // namespace velmo
