#include "cascade/colkin.hpp"

#include <algorithm>
#include <cmath>

#include "base/particles.hpp"
#include "cascade/chopar.hpp"
#include "cascade/coltst.hpp"
#include "cascade/context.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

// The tabulated nucleon-nucleon law dsigma/dOmega = A + B c^3 (c > 0), A + C |c|^n (c < 0), on
// the relative-energy grid E(1..16).  C4 (n = 4) is given up to 300 MeV, C6 (n = 6) from 300 MeV;
// index 0 is unused.
constexpr int NPGRID = 16;
constexpr float NP_E[NPGRID + 1] = {0,   0,   40,  80,  120, 160, 200, 240, 280,
                                    300, 320, 360, 400, 440, 480, 520, 560};
static_assert(NP_E[NPGRID] == NN_LAW_EMAX);
constexpr float NP_A[NPGRID + 1] = {0,     1592, 12,   5.2f, 3.3f, 2.3f, 2.0f, 1.9f, 1.8f,
                                    1.75f, 1.7f, 1.5f, 1.4f, 1.3f, 1.2f, 1.1f, 1.0f};
constexpr float NP_B[NPGRID + 1] = {0,    0,    7,    8.1f, 6.6f, 3.9f, 3.6f, 3.6f, 3.6f,
                                    3.6f, 3.6f, 3.6f, 3.6f, 3.6f, 3.6f, 3.6f, 3.6f};
constexpr float NP_C4[NPGRID + 1] = {0,         0, 7, 8.3f, 9, 7.7f, 6.5f, 6.2f, 6.0f,
                                     5.807143f, 0, 0, 0,    0, 0,    0,    0};
constexpr float NP_C6[NPGRID + 1] = {0,     0,    0,    0,    0,    0,    0,    0,   0,
                                     8.13f, 7.8f, 7.4f, 7.0f, 6.7f, 6.4f, 6.1f, 5.8f};

// Linear interpolation of X between grid points i - 1 and i.
float interpolate(const float* X, int i, float trel) {
  return ((X[i] - X[i - 1]) * trel + (X[i - 1] * NP_E[i] - X[i] * NP_E[i - 1])) /
         (NP_E[i] - NP_E[i - 1]);
}

// Isotropic law: the cosine first, then the azimuth.
void isotropic_angle(const CascadeContext& ctx, float& c, float& phi) {
  c = 1.0f - 2.0f * ctx.rng.RAN();
  phi = constants::TWOPI * ctx.rng.RAN();
}

// The energy at which the alpha-cluster law is evaluated when the relative energy is not positive
// (rounding can give that when the two particles move alike): there the envelope
// 1.91 - 0.238 ln e is undefined and the rejection loop would never end.  At 1e-4 MeV the law
// already has its limiting shape g(theta) sin(theta).
constexpr float ALPHA_LAW_EMIN = 1.0e-4f;

// Pick-up of the struck mass-3 cluster by the current nucleon: an alpha is formed.
Next pickup(const CascadeContext& ctx) {
  EventState& ev = ctx.ev;
  const ZoneModel& z = ctx.zone;
  Particle& cur = ev.cur;
  const Vec3 p2{ev.PX2, ev.PY2, ev.PZ2};
  const float m2 = rest_mass_c(ev.KPART);
  const float T = dot(p2, p2) / (2.0f * m2) + cur.t;
  const float p = std::sqrt(T * (T + constants::TWO_ALPHA_MASS));
  const Vec3 sum = momentum(cur) + p2;
  const float sn = norm(sum);
  const Vec3 pv = sn > 0.0f ? (p / sn) * sum : Vec3{0.0f, 0.0f, p};
  const int k = cur.zone;

  if (T < z.TF(3, k)) return Next::flies_on;
  // The cluster's three nucleons leave their holes: with the current nucleon they make 2 + 2.
  auto count_holes = [&] {
    ev.NHOLN += cur.type == 1 ? 1 : 2;
    ev.NHOLP += cur.type == 2 ? 1 : 2;
  };
  if (T <= escape_cutoff(ctx, 3) + z.TF(3, k)) {
    count_holes();
    if (ev.NSTACK > 0) return Next::from_stack;
    ev.INTER = 1;
    return Next::cascade_ends;
  }
  // The orbital rule, whatever IMOM says.
  const float tout = T - z.TF(3, k) + (k < z.NZONE ? z.TF(3, k + 1) : surface_level(ctx, 3));
  if (tout >= 0.0f && std::sqrt(tout * (tout + constants::TWO_ALPHA_MASS)) * z.RZ(k) <
                          norm(cross(position(cur), pv))) {
    ++ctx.coll.LIMIT;
    return Next::flies_on;
  }
  count_holes();
  const float ma = rest_mass_c(3);
  cur.mass = ma;
  cur.type = 3;
  cur.px = pv.x;
  cur.py = pv.y;
  cur.pz = pv.z;
  cur.p = p;
  cur.t = T;
  cur.e = T + ma;
  ev.INTER = 1;
  return Next::interacted;
}

}  // namespace

float alpha_law_f(float theta) {
  if (theta < 30.0f) return 0.004f * theta;
  if (theta <= 165.0f) {
    const float t2 = theta * theta, t3 = t2 * theta, t4 = t3 * theta, t5 = t4 * theta;
    return -0.0776363f - 0.00387393f * theta + 6.10544e-4f * t2 - 1.05389e-5f * t3 +
           6.68681e-8f * t4 - 1.45194e-10f * t5;
  }
  return 0.3688948f;
}

float alpha_law_g(float theta) {
  return ((1.44465e-6f * theta + 1.07744e-4f) * theta - 0.0887089f) * theta + 6.74152f;
}

void alpha_cluster_angle(const CascadeContext& ctx, float e, float& c, float& phi) {
  phi = constants::TWOPI * ctx.rng.RAN();
  (void)ctx.rng.RAN();  // drawn and not used
  if (!(e > 0.0f)) e = ALPHA_LAW_EMIN;
  const float q = std::sqrt(e);
  const float h = 1.91f - 0.238f * std::log(e);
  for (;;) {
    const float theta = 180.0f * ctx.rng.RAN();
    const float u2 = ctx.rng.RAN();
    const float rad = constants::ALPHA_LAW_PI * theta / 180.0f;
    if (alpha_law_g(theta) * std::sin(rad) * std::exp(-q * alpha_law_f(theta)) - u2 * h >= 0.0f) {
      c = std::cos(rad);
      return;
    }
  }
}

void NPDRAW(const CascadeContext& ctx, float TREL, float& c, float& phi) {
  CollisionState& cs = ctx.coll;
  CollisionWork& w = cs.w;
  ++cs.NPDTST;
  // Above the table the law of its last energy holds.  Extrapolated linearly, A would pass
  // through 0 at 960 MeV and C near 1333 MeV, and the component probabilities would leave 0..1.
  if (TREL > NN_LAW_EMAX) ++cs.NPDOVL;
  const float e = std::min(TREL, NN_LAW_EMAX);
  int i = 2;
  while (i < NPGRID && !(e <= NP_E[i])) ++i;
  const bool n4 = i <= 9;
  const float wt = n4 ? 0.2f : 0.14285713f;
  w.QEXP = wt;
  const float A = interpolate(NP_A, i, e);
  const float B = interpolate(NP_B, i, e);
  const float C = interpolate(n4 ? NP_C4 : NP_C6, i, e);

  const float a = A, b = B / 4.0f, g = wt * C;
  const float S = 2.0f * a + b + g;
  w.P1 = a / S;
  w.P2 = w.P1 + b / S;
  w.P3 = w.P2 + a / S;
  w.P4 = w.P3 + g / S;

  const float u = ctx.rng.RAN();
  int j = u <= w.P1 ? 1 : u <= w.P2 ? 2 : u <= w.P3 ? 3 : u <= w.P4 ? 4 : 0;
  if (j == 0) {
    const Format& f = "('CONTROL NPDRAW',/,5G15.8)"_f;
    ctx.console().write(f, u, w.P1, w.P2, w.P3, w.P4);
    ctx.out.unit(1).write(f, u, w.P1, w.P2, w.P3, w.P4);
    ctx.out.unit(8).write(f, u, w.P1, w.P2, w.P3, w.P4);
    ctx.out.unit(12).write(f, u, w.P1, w.P2, w.P3, w.P4);
    j = 4;
  }
  phi = constants::TWOPI * ctx.rng.RAN();
  const float ua = ctx.rng.RAN();
  switch (j) {
    case 1: c = 1.0f - ua; break;
    case 2: c = std::pow(1.0f - ua, 0.25f); break;
    case 3: c = -ua; break;
    default: c = -std::pow(ua, w.QEXP); break;
  }
}

void nn_law_notice(const CascadeContext& ctx) {
  const RunParams& p = ctx.params;
  const float per_nucleon = p.T0 / static_cast<float>(mass_number_s(p.IPROJ));
  if (!(per_nucleon > NN_LAW_EMAX)) return;
  const Format& f =
      "(1X,'NOTICE: T0=',F8.1,' MeV (',F8.1,' MeV per nucleon) lies above 560 MeV, the highest',/,1X,'        energy of the nucleon-nucleon angular distribution: collisions above it use',/,1X,'        the distribution of 560 MeV')"_f;
  ctx.console().write(f, p.T0, per_nucleon);
  ctx.iout().write(f, p.T0, per_nucleon);
}

void collision_frame(const CascadeContext& ctx) {
  const EventState& ev = ctx.ev;
  CollisionWork& w = ctx.coll.w;
  const Particle& cur = ev.cur;
  const Vec3 p1 = momentum(cur);
  const Vec3 p2{ev.PX2, ev.PY2, ev.PZ2};
  const float m1 = cur.mass, e1 = cur.e;
  w.KT2 = ev.KPART;
  w.AM2 = rest_mass_c(ev.KPART);
  const float m2 = w.AM2;
  const float e2 = std::sqrt(dot(p2, p2) + m2 * m2);

  w.BETA = Vec3{(p1.x + p2.x) / (e1 + e2), (p1.y + p2.y) / (e1 + e2), (p1.z + p2.z) / (e1 + e2)};
  w.B2 = dot(w.BETA, w.BETA);
  w.GAMMA = 1.0f / std::sqrt(1.0f - w.B2);
  // Both particles at rest together: no boost.
  const float d = w.B2 > 0.0f ? (w.GAMMA - 1.0f) * dot(p1, w.BETA) / w.B2 : 0.0f;
  w.PSTAR = p1 + (d - w.GAMMA * e1) * w.BETA;
  w.TREL = (e1 * e2 - dot(p1, p2)) / m2 - m1;
  w.G1 = w.GAMMA * w.GAMMA * (e1 - dot(p1, w.BETA));
  w.G2 = w.GAMMA * std::sqrt(m2 * m2 + dot(w.PSTAR, w.PSTAR));
}

void scatter_cm(const CascadeContext& ctx, float c, float phi, float& T1, float& T2) {
  CollisionWork& w = ctx.coll.w;
  const Vec3 ps = w.PSTAR;
  const float pn = norm(ps);
  if (pn > 0.0f) {
    const Vec3 a = std::fabs(ps.z) >= 1.0e-6f ? Vec3{400.0f, 400.0f, -400.0f * (ps.x + ps.y) / ps.z}
                                              : Vec3{0.0f, 0.0f, 400.0f};
    const float an = norm(a);
    const Vec3 pxa = cross(ps, a);
    const float s = std::sqrt(std::fabs(1.0f - c * c));
    const float cp = std::cos(phi), sp = std::sin(phi);
    const Vec3 dir{c * ps.x / pn + s * (cp * a.x / an + sp * pxa.x / (pn * an)),
                   c * ps.y / pn + s * (cp * a.y / an + sp * pxa.y / (pn * an)),
                   c * ps.z / pn + s * (cp * a.z / an + sp * pxa.z / (pn * an))};
    w.PSTARP = pn * dir;
  } else {
    w.PSTARP = Vec3{};
  }
  w.BPS = dot(w.BETA, w.PSTARP);
  T1 = w.GAMMA * w.BPS + w.G1 - ctx.ev.cur.mass;
  T2 = w.G2 - w.AM2 - w.GAMMA * w.BPS;
}

Next COLKIN(const CascadeContext& ctx) {
  const int kind = ctx.ev.KIND;
  if (kind == 6) return pickup(ctx);

  collision_frame(ctx);
  const float trel = ctx.coll.w.TREL;
  float c = 1.0f, phi = 0.0f;
  switch (kind) {
    case 2: isotropic_angle(ctx, c, phi); break;
    case 3: alpha_cluster_angle(ctx, trel, c, phi); break;
    case 4:
    case 5: alpha_cluster_angle(ctx, trel / 4.0f, c, phi); break;
    default: NPDRAW(ctx, trel, c, phi); break;
  }
  float T1 = 0.0f, T2 = 0.0f;
  scatter_cm(ctx, c, phi, T1, T2);
  return COLTST(ctx, T1, T2);
}

}  // namespace velmo
