#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "cascade/chopar.hpp"
#include "cascade/fermom.hpp"
#include "cascade/inipar.hpp"
#include "cascade/sigcol.hpp"
#include "nucdata/coulomb.hpp"
#include "support/cascade_fixture.hpp"

namespace velmo {
namespace {

using velmo::testing::CascadeFixture;
using velmo::testing::CascadeRun;
using velmo::testing::TargetSetup;

Particle at(float x, float y, float z, float px, float py, float pz, int zone, float t = 50) {
  Particle p;
  p.type = 1;
  p.mass = 939.5731f;
  p.x = x, p.y = y, p.z = z;
  p.r = std::sqrt(x * x + y * y + z * z);
  p.px = px, p.py = py, p.pz = pz;
  p.p = std::sqrt(px * px + py * py + pz * pz);
  p.t = t;
  p.e = p.mass + t;
  p.zone = zone;
  return p;
}

struct Transport : ::testing::Test {
  CascadeFixture f;
  ZoneModel& z = f.ctx->zone;
  void SetUp() override { f.zonset(); }
};

TEST_F(Transport, PathToTheZoneBoundary) {
  const float r3 = (z.RZ(2) + z.RZ(3)) / 2;
  bool inner = true;
  // Inward, but the line passes outside the inner sphere: the outer boundary.
  Particle miss = at(r3, 0, 0, -0.05f, 1, 0, 3);
  float c = -0.05f / std::sqrt(1.0025f);
  float d = boundary_distance(z, miss, inner);
  EXPECT_FALSE(inner);
  EXPECT_NEAR(d, -r3 * c + std::sqrt(z.RZ(3) * z.RZ(3) - r3 * r3 * (1 - c * c)), 1e-4);
  // Straight inward: the inner boundary.
  d = boundary_distance(z, at(r3, 0, 0, -1, 0, 0, 3), inner);
  EXPECT_TRUE(inner);
  EXPECT_NEAR(d, r3 - z.RZ(2), 1e-5);
  // Zone 1 has no inner boundary; a particle at the centre goes to the outer one.
  d = boundary_distance(z, at(0.5f, 0, 0, -1, 0, 0, 1), inner);
  EXPECT_FALSE(inner);
  EXPECT_NEAR(d, 0.5f + z.RZ(1), 1e-5);
  EXPECT_EQ(boundary_distance(z, at(0, 0, 0, 0, 0, 1, 1), inner), z.RZ(1));
}

TEST_F(Transport, ReflectionWhenTheNextZoneIsForbidden) {
  Particle p = at(z.RZ(5), 0, 0, 10, 3, 0, 5, 0.5f);
  ASSERT_EQ(cross_boundary(*f.ctx, p, z.TF(1, 6) - 100, z.TF(1, 5), 6), Turn::done);
  EXPECT_EQ(p.zone, 5);
  EXPECT_EQ(p.t, 0.5f);
  EXPECT_FLOAT_EQ(p.px, -10.0f);  // the radial component changes sign
  EXPECT_FLOAT_EQ(p.py, 3.0f);
  EXPECT_EQ(f.ctx->ev.NREFL, 1.0f);
  EXPECT_EQ(f.ctx->casc.REFLTOT, 1);
  // Refraction inward: the energy rises by the difference of the Fermi energies.
  Particle q = at(z.RZ(4), 0, 0, -400, 0, 0, 5, 80);
  ASSERT_EQ(cross_boundary(*f.ctx, q, z.TF(1, 4), z.TF(1, 5), 4), Turn::done);
  EXPECT_EQ(q.zone, 4);
  EXPECT_FLOAT_EQ(q.t, 80 + z.TF(1, 4) - z.TF(1, 5));
  EXPECT_FLOAT_EQ(q.p, std::sqrt((2 * q.mass + q.t) * q.t));
  EXPECT_NEAR(q.px, -q.p, 1e-2);
}

TEST_F(Transport, EscapeBookkeeping) {
  for (int k = 1; k <= z.NZONE; ++k) z.DENZ(k) = 1e-30f;  // no collision on the way
  EventState& ev = f.ctx->ev;
  ev.cur = at(0, 0, 1, 0, 0, 600, 1, 150);
  ev.INTER = 1;
  FlightResult r = CHOPAR(*f.ctx);
  EXPECT_FALSE(r.reject);
  EXPECT_EQ(r.status, Next::cascade_ends);
  EXPECT_EQ(ev.cur.zone, z.NZONE + 1);
  EXPECT_EQ(ev.NCASN, 1);
  EXPECT_FLOAT_EQ(ev.BOUT, 11.2f);  // QBON(1, 1, 1)
  EXPECT_NEAR(ev.TOUT, 150 + z.TF(1, z.NZONE + 1) - z.TF(1, 1), 1e-3);
  EXPECT_FLOAT_EQ(ev.PZOUT, ev.cur.pz);
}

// The improved model's well recoil: each turn at a boundary gives the nucleus (the compound
// nucleus less what is in flight, the particle turned among it) the momentum the particle gained;
// the particle pays the nucleus's kinetic energy from its own and keeps its direction.  A head-on
// reflection at the surface of Fe-56 + n, then one back at the far side: the second turn takes the
// momentum back and the particle has its energy again (a particle in a box that is free to move).
TEST(WellRecoil, TurnsPayTheRecoilOfTheNucleus) {
  const TargetSetup s{
      .model = PhysicsModel::improved_model(static_cast<unsigned>(ModelPart::well_recoil))};
  CascadeFixture f(s);
  f.zonset();
  const ZoneModel& z = f.ctx->zone;
  EventState& ev = f.ctx->ev;
  const float r = z.RZ(z.NZONE), t0 = 20;
  const double two_m = 2.0 * 56 * constants::AMU;  // the nucleus less the particle it turns
  Particle p = at(r, 0, 0, 1, 0, 0, z.NZONE, t0);
  p.px = p.p = std::sqrt((2 * p.mass + t0) * t0);
  const float p_in = p.px;
  ASSERT_EQ(cross_boundary(*f.ctx, p, z.TF(1, z.NZONE) - t0 - 50, z.TF(1, z.NZONE), z.NZONE + 1),
            Turn::done);
  EXPECT_EQ(p.zone, z.NZONE);  // reflected
  EXPECT_LT(p.px, 0.0f);
  EXPECT_NEAR(p.py, 0.0f, 1e-4);
  EXPECT_NEAR(ev.KICKX, p.px - p_in, 1e-3);  // the momentum the nucleus gave
  const double recoil = ev.KICKX * ev.KICKX / two_m;
  EXPECT_GT(recoil, 0.4);
  EXPECT_NEAR(t0 - p.t, recoil, 1e-3);  // paid by the particle
  EXPECT_FLOAT_EQ(p.p, std::sqrt((2 * p.mass + p.t) * p.t));
  EXPECT_FLOAT_EQ(p.e, p.mass + p.t);
  // At the far side: the nucleus gives the momentum back and comes to rest.
  p.x = -r;
  ASSERT_EQ(cross_boundary(*f.ctx, p, z.TF(1, z.NZONE) - t0 - 50, z.TF(1, z.NZONE), z.NZONE + 1),
            Turn::done);
  EXPECT_GT(p.px, 0.0f);
  EXPECT_NEAR(t0 - p.t, ev.KICKX * ev.KICKX / two_m, 1e-3);
  EXPECT_NEAR(p.t, t0, 0.02);
  // A small turn (a refraction outward between two inner zones, the nucleus already moving):
  // paid as closely.
  Particle r2 = at(z.RZ(3), 0, 0, 300, 200, 0, 3, 40);
  const Vec3 b2 = momentum(r2);
  const double k0 = ev.KICKX * ev.KICKX + ev.KICKY * ev.KICKY + ev.KICKZ * ev.KICKZ;
  const float t_in = r2.t + z.TF(1, 4) - z.TF(1, 3);
  ASSERT_EQ(cross_boundary(*f.ctx, r2, z.TF(1, 4), z.TF(1, 3), 4), Turn::done);
  const Vec3 k1 = Vec3{ev.KICKX, ev.KICKY, ev.KICKZ};
  EXPECT_NEAR(k1.x - (r2.px - b2.x), p.px - p_in, 2e-3);
  const double paid = t_in - r2.t, recoil_change = (dot(k1, k1) - k0) / two_m;
  EXPECT_GT(std::fabs(paid), 1e-3);
  EXPECT_NEAR(paid, recoil_change, 1e-4);
  // A particle that cannot pay stays: one just above the Fermi energy would fall below it.
  Particle slow = at(r, 0, 0, 1, 0, 0, z.NZONE, z.TF(1, z.NZONE) + 0.01f);
  slow.px = slow.p = std::sqrt((2 * slow.mass + slow.t) * slow.t);
  const Particle was = slow;
  EXPECT_EQ(cross_boundary(*f.ctx, slow, -100.0f, z.TF(1, z.NZONE), z.NZONE + 1), Turn::stays);
  EXPECT_EQ(slow.px, was.px);
  EXPECT_EQ(slow.t, was.t);
  // With an alpha and a proton in flight on the stack, the body is five nucleons lighter: a
  // head-on reflection of a nucleus at rest costs |dp|^2 / 2M with M of 51 nucleons.
  ev = EventState{};
  ev.NSTACK = 2;
  ev.stack(1).type = 3;
  ev.stack(2).type = 2;
  Particle q = at(r, 0, 0, 1, 0, 0, z.NZONE, t0);
  q.px = q.p = std::sqrt((2 * q.mass + t0) * t0);
  ASSERT_EQ(cross_boundary(*f.ctx, q, z.TF(1, z.NZONE) - t0 - 50, z.TF(1, z.NZONE), z.NZONE + 1),
            Turn::done);
  EXPECT_NEAR(t0 - q.t, ev.KICKX * ev.KICKX / (2.0 * 51 * constants::AMU), 1e-3);
}

// The energy a particle keeps after paying the recoil of a turn from momentum b to momentum k0 u
// (kinetic energy t0) given by a nucleus that had momentum K: the solution of
// t(k) + (|K - b + k u|^2 - |K|^2) / 2M = t0 that continues the turn as made, found by bisection:
// the one above k0 when the turn as made gives the particle energy, else the largest below k0
// (none when the function keeps its sign there).
std::optional<double> paid_energy(double m, double t0, Vec3 u, Vec3 g, Vec3 K, double two_m) {
  auto f = [&](double k) {
    const double x = g.x + k * u.x, y = g.y + k * u.y, z = g.z + k * u.z;
    return std::sqrt(k * k + m * m) - m +
           (x * x + y * y + z * z - (double(K.x) * K.x + double(K.y) * K.y + double(K.z) * K.z)) /
               two_m -
           t0;
  };
  const double k0 = std::sqrt(t0 * (t0 + 2 * m));
  double lo = k0, hi = k0;
  if (f(k0) < 0) {
    hi = 2 * k0 + 10;
    while (f(hi) < 0) hi *= 2;
  } else {
    const int n = 20000;
    int i = 1;
    for (; i <= n && f(k0 * (1 - double(i) / n)) > 0; ++i) {
    }
    if (i > n) return std::nullopt;
    lo = k0 * (1 - double(i) / n), hi = k0 * (1 - double(i - 1) / n);
  }
  for (int i = 0; i < 200; ++i)
    ((f(0.5 * (lo + hi)) < 0) == (f(lo) < 0) ? lo : hi) = 0.5 * (lo + hi);
  const double k = 0.5 * (lo + hi);
  return std::sqrt(k * k + m * m) - m;
}

// Every turn the well recoil lets a particle take is paid exactly, whatever the nucleus's motion:
// random turns of nucleons and alphas at every boundary of alpha + C-12 (a light nucleus, so that
// large payments and turns that no energy can pay are common).  A turn taken conserves the energy
// of the particle and the nucleus at the energy that continues the turn as made; one that cannot
// be paid (no such energy above the Fermi energy) leaves the particle as it was, and counts no
// reflection.
TEST(WellRecoil, EveryTurnTakenIsPaid) {
  const TargetSetup s{
      .iproj = 3,
      .zt = 6,
      .at = 12,
      .t0 = 100,
      .model = PhysicsModel::improved_model(static_cast<unsigned>(ModelPart::well_recoil))};
  CascadeFixture f(s);
  f.zonset();
  const ZoneModel& z = f.ctx->zone;
  EventState& ev = f.ctx->ev;
  // The turns as made, without the payment.
  TargetSetup unpaid = s;
  unpaid.model = PhysicsModel{};
  CascadeFixture g(unpaid);
  g.zonset();
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  auto direction = [&] {
    const float c = 2 * u(gen) - 1, phi = 6.2831853f * u(gen), sn = std::sqrt(1 - c * c);
    return Vec3{sn * std::cos(phi), sn * std::sin(phi), c};
  };
  int taken = 0, stays = 0, reflected = 0;
  for (int i = 0; i < 20000; ++i) {
    const int type = u(gen) < 0.5f ? 1 : 3;
    const float mass = type == 1 ? 939.5731f : 3727.4f;
    const double two_m = 2.0 * (type == 1 ? 15 : 12) * constants::AMU;  // without the particle
    const int k = 1 + static_cast<int>(u(gen) * z.NZONE) % z.NZONE, next = k + 1;
    const float tf_next = next <= z.NZONE ? z.TF(type, next) : z.TF(type, z.NZONE + 1);
    const Vec3 r = z.RZ(k) * direction(), d = direction();
    const float t = z.TF(type, k) + 150.0f * u(gen) + 0.01f;
    const float pm = std::sqrt((2 * mass + t) * t);
    Particle p = at(r.x, r.y, r.z, pm * d.x, pm * d.y, pm * d.z, k, t);
    p.type = type;
    p.mass = mass;
    p.e = mass + t;
    const Vec3 k0 = (1500.0f * u(gen)) * direction();
    ev.KICKX = k0.x, ev.KICKY = k0.y, ev.KICKZ = k0.z;
    ev.NREFL = 0;
    const Particle was = p;
    const Turn turn = cross_boundary(*f.ctx, p, tf_next, z.TF(type, k), next);
    Particle made = was;
    g.ctx->ev.NREFL = 0;
    ASSERT_EQ(cross_boundary(*g.ctx, made, tf_next, z.TF(type, k), next), Turn::done);
    const Vec3 u = (1 / made.p) * momentum(made);
    const std::optional<double> t_paid =
        paid_energy(mass, made.t, u, k0 - momentum(was), k0, two_m);
    const double floor = made.zone <= z.NZONE ? z.TF(type, made.zone) : 0.0;
    if (turn == Turn::stays) {
      if (t_paid) {  // payable only at or below the Fermi energy
        ASSERT_LT(*t_paid, floor + 1e-3) << i << " type " << type << " zone " << k << " t " << t;
      }
      ++stays;
      ASSERT_EQ(p.t, was.t);
      ASSERT_EQ(p.px, was.px);
      ASSERT_EQ(ev.KICKX, k0.x);
      ASSERT_EQ(ev.NREFL, 0.0f);
      continue;
    }
    ASSERT_EQ(turn, Turn::done);
    ++taken;
    ASSERT_TRUE(t_paid) << i;
    ASSERT_NEAR(p.t, *t_paid, 2e-3 + 1e-5 * p.t) << i << " type " << type << " zone " << k;
    reflected += p.zone != next;
    ASSERT_EQ(ev.NREFL, p.zone != next ? 1.0f : 0.0f);
    const Vec3 k1{ev.KICKX, ev.KICKY, ev.KICKZ};
    const double step = p.zone == next ? tf_next - z.TF(type, k) : 0.0;
    const double paid = was.t + step - p.t, recoil = (dot(k1, k1) - dot(k0, k0)) / two_m;
    ASSERT_NEAR(paid, recoil, 5e-4) << i << " type " << type << " zone " << k << " t " << t;
    ASSERT_NEAR(k1.x - k0.x, p.px - was.px, 0.01);
    ASSERT_NEAR(p.p, std::sqrt((2 * p.mass + p.t) * p.t), 1e-3 * p.p);
  }
  EXPECT_GT(taken, 10000);
  EXPECT_GT(stays, 100);
  EXPECT_GT(reflected, 1000);
  EXPECT_EQ(f.ctx->casc.REFLTOT, reflected);
}

// The improved model's barrier at the exit is that of the residual nucleus the particle leaves:
// p + Pb-208 after the cascade emitted a neutron, a proton and an alpha leaves a proton from
// Tl-202 (Z 79, A 202), an alpha from Pt-199 (Z 78, A 199).
TEST(ExitBarrier, BarrierOfTheResidualNucleusLeft) {
  const TargetSetup s{
      .iproj = 2, .zt = 82, .at = 208, .t0 = 60, .model = PhysicsModel::improved_model()};
  CascadeFixture f(s);
  EventState& ev = f.ctx->ev;
  ev.NCASN = ev.NCASP = ev.NCASA = 1;
  struct Case {
    int type;
    float mass, t;
    int z;
    double Z, A;
  };
  const Case cases[] = {{2, 938.2796f, 9.0f, 1, 79, 202},
                        {2, 938.2796f, 12.0f, 1, 79, 202},
                        {3, 3726.0f, 15.0f, 2, 78, 199},
                        {3, 3726.0f, 21.0f, 2, 78, 199}};
  for (const Case& c : cases) {
    Particle p = at(0, 0, 9, 0, 0, 100, 11, c.t);
    p.type = c.type;
    p.mass = c.mass;
    const double V = E2_MEV_FM * c.z * c.Z / barrier_radius(c.z, c.A);
    const double M = c.A * 931.5016;
    const double mu = c.mass * M / (c.mass + M);
    EXPECT_NEAR(exit_transmission(*f.ctx, p),
                coulomb_transmission(c.t, V, barrier_radius(c.z, c.A), mu), 1e-9)
        << c.type << " " << c.t;
    EXPECT_LT(exit_transmission(*f.ctx, p), 1.0);  // all below their barrier
  }
  Particle n = at(0, 0, 9, 0, 0, 100, 11, 1.0f);
  EXPECT_EQ(exit_transmission(*f.ctx, n), 1.0);  // a neutron meets no barrier
}

TEST_F(Transport, TheHundredAndFirstReflectionRejectsTheEvent) {
  for (int k = 1; k <= z.NZONE; ++k) z.DENZ(k) = 1e-30f;
  z.TF(1, z.NZONE + 1) = -1000;  // the particle can never leave
  EventState& ev = f.ctx->ev;
  ev.cur = at(0, 0.3f, 1, 0, 40, 600, 1, 150);
  FlightResult r = CHOPAR(*f.ctx);
  EXPECT_TRUE(r.reject);
  EXPECT_EQ(ev.NREFL, 101.0f);
  EXPECT_EQ(f.ctx->casc.REFLTOT, 101);
  EXPECT_EQ(ev.NCASN, 0);
}

TEST_F(Transport, CollisionsHappenInsideTheirZone) {
  // Whatever the overshoot of the optical depth, the collision point is moved back into the zone
  // of the flight (by 0.001 fm when it falls exactly on the boundary).
  EventState& ev = f.ctx->ev;
  int collisions = 0;
  for (int i = 0; i < 3000; ++i) {
    float u = static_cast<float>(i % 97) / 97.0f;
    ev = EventState{};
    ev.cur = at(0.3f + 5 * u, 0.2f, -1, 100 - 300 * u, 200 * u, 400, 1 + i % 10, 20 + 150 * u);
    float r = ev.cur.r;
    int k = 1;
    while (k < z.NZONE && r > z.RZ(k)) ++k;
    ev.cur.zone = k;
    FlightResult res = CHOPAR(*f.ctx);
    if (res.status != Next::collision) continue;
    ++collisions;
    const int kz = ev.cur.zone;
    ASSERT_GE(ev.cur.r, z.rz(kz - 1) - 1e-3f) << i;
    ASSERT_LE(ev.cur.r, z.rz(kz) + 1e-3f) << i;
  }
  EXPECT_GT(collisions, 1000);
}

// Chi-square of counts against equal expectations; with n - 1 = 9 degrees of freedom its mean is
// 9 and its standard deviation sqrt(18): 5 standard deviations above the mean is never reached.
double chi_square_flat(const int* counts, int bins, int total) {
  const double expect = static_cast<double>(total) / bins;
  double chi2 = 0;
  for (int i = 0; i < bins; ++i) chi2 += (counts[i] - expect) * (counts[i] - expect) / expect;
  return chi2;
}
constexpr double kChi2Bound9 = 9 + 5 * 4.2426;

// The projectile enters at a point of the surface whose impact parameter is uniform over the disc
// (b^2 and the azimuth uniform), and is refracted there: its momentum keeps its component along
// the surface, takes the kinetic energy inside the outer zone, and points inward.  When the
// potential step slows it (here to half its energy) it is reflected whenever the momentum inside
// cannot carry the tangential one: for b/R > pin/p0, a fraction 1 - (pin/p0)^2 of the events.
TEST_F(Transport, EntranceUniformOverTheDiscWithRefractionAndReflection) {
  CascadeRun& ctx = *f.ctx;
  const int n = z.NZONE;
  const double R = z.radius(), m = z.AMPROJ, T0 = ctx.params.T0;
  const double p0 = std::sqrt((2 * m + T0) * T0);
  for (bool slowed : {false, true}) {
    SCOPED_TRACE(slowed ? "slowed to half the energy" : "as the zone model has it");
    if (slowed) z.TF(1, n + 1) = z.TF(1, n) + static_cast<float>(T0 / 2);
    const double tin = T0 + z.TF(1, n) - z.TF(1, n + 1), pin = std::sqrt((2 * m + tin) * tin);
    const int N = 20000;
    int b2_bins[10] = {}, phi_bins[10] = {}, reflected = 0;
    for (int i = 0; i < N; ++i) {
      ctx.ev = EventState{};
      INIPAR(ctx);
      const Particle& c = ctx.ev.cur;
      const Vec3 pos{c.x, c.y, c.z}, mom = momentum(c);
      ASSERT_NEAR(norm(pos), R, 1e-4 * R);
      ASSERT_LE(c.z, 0.0f);  // the half facing the beam
      const double b2 = (double(c.x) * c.x + double(c.y) * c.y) / (R * R);
      ++b2_bins[std::min(9, static_cast<int>(10 * b2))];
      const double phi = std::atan2(double(c.y), double(c.x)) + M_PI;
      ++phi_bins[std::min(9, static_cast<int>(10 * phi / (2 * M_PI)))];
      // Radial and tangential components of the momentum, before (p0 along z) and after.
      const double radial_in = p0 * c.z / R, radial = dot(mom, pos) / R;
      const double tangential = std::sqrt(std::max(0.0, double(dot(mom, mom)) - radial * radial));
      const double tangential_in = p0 * std::sqrt(b2);
      ASSERT_NEAR(tangential, tangential_in, 2e-3 * p0) << i;
      const bool refl = ctx.ev.NREFL == 1.0f;
      reflected += refl;
      if (std::fabs(tangential_in - pin) > 1e-5 * pin) {
        ASSERT_EQ(refl, tangential_in > pin) << i;
      }
      const double t = refl ? T0 : tin, p = refl ? p0 : pin;
      ASSERT_NEAR(c.t, t, 1e-5 * t);
      ASSERT_NEAR(norm(mom), p, 2e-5 * p);
      ASSERT_NEAR(c.e, m + t, 1e-6 * m);
      if (refl) {
        ASSERT_NEAR(radial, -radial_in, 2e-3 * p0);  // turned back outward
      } else {
        ASSERT_LT(radial, 0.0);  // inward
      }
    }
    EXPECT_LT(chi_square_flat(b2_bins, 10, N), kChi2Bound9);
    EXPECT_LT(chi_square_flat(phi_bins, 10, N), kChi2Bound9);
    const double q = slowed ? 1 - pin * pin / (p0 * p0) : 0;
    EXPECT_NEAR(reflected, q * N, 4 * std::sqrt(N * q * (1 - q)) + 0.5);
    EXPECT_EQ(ctx.casc.REFLTOT, static_cast<float>(reflected));
    if (slowed) {
      EXPECT_GT(reflected, N / 4);
    }
  }
}

// The fits follow the measured free nucleon-nucleon cross-sections (mb): the n-p total
// cross-section and the p-p one (nuclear part), to within 15 %.
TEST(CrossSections, FreeNucleonNucleonValuesAsMeasured) {
  struct Measured {
    float t, np, pp;
  };  // pp 0: not used (Coulomb-dominated)
  for (const Measured& m :
       {Measured{5.0f, 1610, 0}, Measured{14.1f, 689, 0}, Measured{20.0f, 481, 0},
        Measured{50.0f, 167, 0}, Measured{100.0f, 73, 33}, Measured{200.0f, 43, 23.5f},
        Measured{300.0f, 35, 23.5f}, Measured{400.0f, 33.5f, 24.5f}, Measured{800.0f, 38, 47.5f}}) {
    SCOPED_TRACE(m.t);
    EXPECT_NEAR(10 * sigma_unlike(m.t), m.np, 0.15f * m.np);
    if (m.pp > 0) {
      EXPECT_NEAR(10 * sigma_like(m.t), m.pp, 0.15f * m.pp);
    }
  }
  // The n-alpha total cross-section peaks at about 7.6 b near 1.15 MeV (the p3/2 resonance);
  // below the first reaction threshold (about 22 MeV) it is all elastic.
  EXPECT_NEAR(SIGALF(1, 1.125f), 7600, 380);
  for (float e : {1.5f, 3.0f, 8.0f, 14.0f})
    EXPECT_NEAR(SIGALF(2, e), SIGALF(1, e), 0.03f * SIGALF(1, e)) << e;
  for (float e : {50.0f, 100.0f, 400.0f}) EXPECT_LT(SIGALF(2, e), 0.8f * SIGALF(1, e)) << e;
}

// Each fit is pieced together from a few ranges: the pieces join at their edges within 6 %.
TEST(CrossSections, PiecesJoinAtTheirEdges) {
  auto joins = [](auto sigma, float edge) {
    const float below = sigma(edge), above = sigma(edge * 1.0001f);
    EXPECT_NEAR(above, below, 0.06f * below) << edge;
  };
  for (float edge : {40.0f, 400.0f}) joins(sigma_unlike, edge);
  for (float edge : {40.0f, 310.0f}) joins(sigma_like, edge);
  for (int set : {1, 2})
    for (float edge : {1.125f, 20.0f, 190.0f})
      joins([set](float e) { return SIGALF(set, e); }, edge);
}

TEST(CrossSections, CollisionKindsByZone) {
  TargetSetup s;
  s.ralpha = 0.1f;
  s.ppick = 1.0f;
  s.kzalf = 6;
  CascadeFixture f(s);
  f.zonset();
  EventState& ev = f.ctx->ev;
  ev.cur = at(0, 0, 0, 0, 0, 300, 1, 50);
  int seen[8] = {};
  for (int k : {1, 5, 6, 10})
    for (int i = 0; i < 2000; ++i) {
      SIGCOL(*f.ctx, k);
      if (k < 6) {
        EXPECT_TRUE(ev.KIND == 1 || ev.KIND == 2) << k;
      }
      ++seen[ev.KIND];
    }
  EXPECT_GT(seen[3], 0);
  EXPECT_GT(seen[6], 0);
  // An alpha below 1.125 MeV per nucleon has only elastic collisions.
  ev.cur.type = 3;
  ev.cur.t = 4.0f;
  for (int i = 0; i < 200; ++i) {
    SIGCOL(*f.ctx, 7);
    EXPECT_EQ(ev.KIND, 4);
    EXPECT_EQ(ev.IBRK, 0);
  }
}

// Below the Fermi energy the pick-up adds PPICK times a fixed term whose mean free path does not
// depend on the density: 1/(sp DENZ) = RC/0.0275742 in every zone, here with PPICK = 0.5.
TEST(CrossSections, PickUpBelowTheFermiEnergy) {
  TargetSetup s;
  s.kzalf = 1;  // RALPHA = 0: no alpha-cluster term
  CascadeFixture f(s);
  f.zonset();
  CascadeRun& ctx = *f.ctx;
  const ZoneModel& z = ctx.zone;
  for (int k : {2, 4, z.NZONE}) {
    SCOPED_TRACE(k);
    ctx.ev.cur = at(0, 0, 0, 0, 0, 100, k, z.TF(1, k) - 1);
    ctx.params.PPICK = 0;
    const float without = SIGCOL(ctx, k);
    ctx.params.PPICK = 0.5f;
    const float sp = SIGCOL(ctx, k) - without;
    EXPECT_NEAR(sp * z.DENZ(k) * z.RC, 0.5f * 0.0275742f, 2e-6f);
    ctx.ev.cur.t = 0.5f * (z.TF(1, k) - 1);  // deeper below: the same term
    ctx.params.PPICK = 0;
    const float deeper = SIGCOL(ctx, k);
    ctx.params.PPICK = 0.5f;
    EXPECT_NEAR(SIGCOL(ctx, k) - deeper, sp, 1e-5f * std::fabs(deeper));
  }
}

// A nucleon moving along z, meeting a partner of the given kind in zone 3 (alpha clusters from zone
// 1 on).
struct FermiSea : ::testing::Test {
  CascadeFixture f{[] {
    TargetSetup s;
    s.ralpha = 0.1f;
    s.ppick = 1.0f;
    s.kzalf = 1;
    return s;
  }()};
  CascadeRun& ctx = *f.ctx;
  const int k = 3;
  void SetUp() override { f.zonset(); }
  void draw(float t, int kind, int kpart) {
    ctx.ev = EventState{};
    ctx.ev.cur = at(0, 0, 0, 0, 0, std::sqrt((2 * 939.5731f + t) * t), k, t);
    ctx.ev.KIND = kind;
    ctx.ev.KPART = kpart;
    FERMOM(ctx, k);
  }
};

// The partner's momentum is uniform in the Fermi sphere of a nucleon (density q^2), and peaked
// towards the top as q^8 for an alpha cluster and q^6 for a mass-3 cluster: (q/PF)^(n+1) is
// uniform.  Its direction is isotropic when no rate is weighed (pick-up; a partner without cross-
// section) and its azimuth about the particle's motion always is.
TEST_F(FermiSea, PartnerMomentumDistributions) {
  struct Case {
    int kind, kpart, power;
    bool isotropic;
  };
  for (const Case& c : {Case{1, 2, 3, false}, Case{3, 3, 9, true}, Case{6, 4, 7, true}}) {
    SCOPED_TRACE(c.kind);
    ctx.zone.FALPHA = 0;  // kind 3 weighs nothing: its first direction stands
    const float pf = ctx.zone.PF(c.kpart, k);
    const int N = 10000;
    int q_bins[10] = {}, c_bins[10] = {}, phi_bins[10] = {};
    for (int i = 0; i < N; ++i) {
      draw(60.0f, c.kind, c.kpart);
      const EventState& ev = ctx.ev;
      ASSERT_LE(ev.Q, pf);
      ++q_bins[std::min(9, static_cast<int>(10 * std::pow(ev.Q / pf, c.power)))];
      ++c_bins[std::min(9, static_cast<int>(5 * (1 + ev.PZ2 / ev.Q)))];
      const double phi = std::atan2(ev.PY2, ev.PX2) + M_PI;
      ++phi_bins[std::min(9, static_cast<int>(10 * phi / (2 * M_PI)))];
    }
    EXPECT_LT(chi_square_flat(q_bins, 10, N), kChi2Bound9);
    EXPECT_LT(chi_square_flat(phi_bins, 10, N), kChi2Bound9);
    if (c.isotropic) {
      EXPECT_LT(chi_square_flat(c_bins, 10, N), kChi2Bound9);
    } else {
      EXPECT_GT(chi_square_flat(c_bins, 10, N), kChi2Bound9);  // weighed by the rate
    }
  }
}

// Directions are accepted by the collision rate, relative velocity times cross-section: against
// isotropic directions the accepted ones have the higher mean rate, and their mean cosine to the
// particle's motion lies on the side of 0 that the rate-weighted mean of the Fermi sea has.
TEST_F(FermiSea, RelativeVelocityAcceptance) {
  const double m = 939.5731, m2 = 938.2796, pf = ctx.zone.PF(2, k);
  for (float t : {40.0f, 100.0f, 300.0f}) {
    SCOPED_TRACE(t);
    const double p1 = std::sqrt((2 * m + t) * t);
    auto rate = [&](double q, double c) {  // per unit flux of the particle
      const double trel = (std::sqrt(q * q + m2 * m2) * (m + t) - p1 * q * c) / m2 - m;
      const double vx = q * std::sqrt(1 - c * c) / m2, vz = q * c / m2 - p1 / m;
      return std::sqrt(vx * vx + vz * vz) / (p1 / m) * sigma_unlike(static_cast<float>(trel));
    };
    // Over the Fermi sea (q^2 dq) and isotropic directions: mean rate, rate-weighted mean cosine.
    double iso_rate = 0, weighted_c = 0, norm_q = 0;
    for (int iq = 0; iq < 200; ++iq) {
      const double q = (iq + 0.5) / 200 * pf;
      double w = 0, wc = 0;
      for (int ic = 0; ic < 400; ++ic) {
        const double c = -1 + (ic + 0.5) / 200;
        w += rate(q, c) / 400;
        wc += c * rate(q, c) / 400;
      }
      iso_rate += q * q * w, weighted_c += q * q * wc / w, norm_q += q * q;
    }
    iso_rate /= norm_q, weighted_c /= norm_q;
    const int N = 20000;
    double sum_rate = 0, sum_rate2 = 0, sum_c = 0;
    for (int i = 0; i < N; ++i) {
      draw(t, 1, 2);
      const double r = rate(ctx.ev.Q, ctx.ev.PZ2 / ctx.ev.Q);
      sum_rate += r, sum_rate2 += r * r, sum_c += ctx.ev.PZ2 / ctx.ev.Q;
    }
    const double mean_rate = sum_rate / N;
    const double sd_rate = std::sqrt((sum_rate2 / N - mean_rate * mean_rate) / N);
    EXPECT_GT(mean_rate, iso_rate + 4 * sd_rate);
    const double mean_c = sum_c / N, sd_c = std::sqrt(1.0 / N);
    EXPECT_GT(std::fabs(mean_c), 4 * sd_c);
    EXPECT_EQ(mean_c > 0, weighted_c > 0) << mean_c << " " << weighted_c;
  }
}

TEST(PartnerMomentum, FermiSeaAndBreakUp) {
  TargetSetup s;
  s.ralpha = 0.1f;
  s.kzalf = 1;
  CascadeFixture f(s);
  f.zonset();
  EventState& ev = f.ctx->ev;
  for (int i = 0; i < 200; ++i) {
    ev.cur = at(0, 0, 1, 0, 0, 500, 3, 120);
    SIGCOL(*f.ctx, 3);
    int kpart = ev.KPART;
    FERMOM(*f.ctx, 3);
    EXPECT_LE(ev.Q, f.ctx->zone.PF(kpart, 3));
    EXPECT_NEAR(std::sqrt(ev.PX2 * ev.PX2 + ev.PY2 * ev.PY2 + ev.PZ2 * ev.PZ2), ev.Q,
                1e-3f * ev.Q + 1e-3f);
  }
  // A current alpha broken up: one of its nucleons carries a quarter of everything.
  int breakups = 0;
  for (int i = 0; i < 400 && breakups < 20; ++i) {
    Particle alpha = at(0, 0, 1, 0, 0, 2000, 3, 400);
    alpha.type = 3;
    alpha.mass = 3726;
    alpha.e = alpha.mass + alpha.t;
    ev.cur = alpha;
    SIGCOL(*f.ctx, 3);
    if (ev.KIND != 7) continue;
    ++breakups;
    FERMOM(*f.ctx, 3);
    EXPECT_TRUE(ev.KIND == 1 || ev.KIND == 2);
    EXPECT_TRUE(ev.cur.type == 1 || ev.cur.type == 2);
    EXPECT_EQ(ev.cur.t, 100.0f);
    EXPECT_EQ(ev.cur.mass, 3726.0f / 4);
    EXPECT_EQ(ev.saved_alpha.type, 3);
    EXPECT_EQ(ev.saved_alpha.t, 400.0f);
  }
  EXPECT_GT(breakups, 0);
}

}  // namespace
}  // namespace velmo
