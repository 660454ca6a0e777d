#include "evap/fermi_breakup.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "base/particles.hpp"
#include "cascade/emission_tallies.hpp"
#include "evap/evaporation.hpp"
#include "nucdata/mass_table.hpp"

namespace velmo {

namespace {

constexpr double ATOMIC_MASS_UNIT = 931.49410242;  // MeV (CODATA 2018)
constexpr double HBARC = 197.3269804;              // MeV fm
constexpr double PI = std::numbers::pi;

// A fragment heavier than an alpha: a channel holds at most one.
bool heavy(const FermiFragment& f) { return f.A > 4; }

// The weight factor of a channel of n fragments of a nucleus of mass number A (1/MeV), apart from
// E_kin^((3n-5)/2).
double channel_factor(const std::vector<FermiFragment>& fr, const int* frag, int n, int A) {
  const double R = FERMI_R0 * std::cbrt(static_cast<double>(A));
  const double volume = 4.0 * PI * R * R * R / 3.0;
  const double cell = volume / std::pow(2.0 * PI * HBARC, 3);
  double g = 1.0, mass_product = 1.0, mass_sum = 0.0, identical = 1.0;
  int run = 1;
  for (int i = 0; i < n; ++i) {
    const FermiFragment& f = fr[static_cast<std::size_t>(frag[i])];
    g *= f.g;
    mass_product *= f.mass;
    mass_sum += f.mass;
    // The fragments are in ascending order: identical ones are neighbours.
    run = i > 0 && frag[i] == frag[i - 1] ? run + 1 : 1;
    identical *= run;
  }
  const double k = 3.0 * (n - 1) / 2.0;
  return std::pow(cell, n - 1) * g / identical * std::pow(mass_product / mass_sum, 1.5) *
         std::pow(2.0 * PI, k) / std::tgamma(k);
}

// The channels of nucleus (Z, A): every multiset of fragments (ascending indices from `from`)
// with the charge and mass number left, two fragments at least.
void add_channels(FermiTables& t, int Z, int A, int zleft, int aleft, int from, FermiChannel& c,
                  int heavies) {
  if (zleft == 0 && aleft == 0) {
    if (c.n < 2) return;
    FermiChannel done = c;
    done.q = -t.nuclei[Z][A].excess;
    for (int i = 0; i < c.n; ++i) done.q += t.fragments[static_cast<std::size_t>(c.frag[i])].excess;
    done.factor = channel_factor(t.fragments, c.frag, c.n, A);
    t.channels.push_back(done);
    return;
  }
  if (c.n == FERMI_MAX_FRAGMENTS) return;
  for (int i = from; i < static_cast<int>(t.fragments.size()); ++i) {
    const FermiFragment& f = t.fragments[static_cast<std::size_t>(i)];
    if (f.A > aleft) break;  // ascending by A
    if (f.Z > zleft || (heavy(f) && heavies > 0)) continue;
    c.frag[c.n++] = i;
    add_channels(t, Z, A, zleft - f.Z, aleft - f.A, i, c, heavies + (heavy(f) ? 1 : 0));
    --c.n;
  }
}

// E^((3n-5)/2) for E > 0.
double energy_power(double e, int n) {
  switch (n) {
    case 2: return std::sqrt(e);
    case 3: return e * e;
    case 4: return e * e * e * std::sqrt(e);
    default: return std::pow(e, (3.0 * n - 5.0) / 2.0);
  }
}

double channel_weight(const FermiChannel& c, double exc) {
  const double e = exc - c.q;
  return e > 0.0 ? c.factor * energy_power(e, c.n) : 0.0;
}

// An isotropic unit vector.
void direction(Rng& rng, double* d) {
  const double c = 1.0 - 2.0 * rng.RAN();
  const double phi = 2.0 * PI * rng.RAN();
  const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
  d[0] = s * std::cos(phi);
  d[1] = s * std::sin(phi);
  d[2] = c;
}

// A standard normal number (Box and Muller).
double normal(Rng& rng) {
  const double u = rng.RAN(), v = rng.RAN();
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * PI * v);
}

}  // namespace

void prepare_fermi_tables(FermiTables& t) {
  t = FermiTables{};
  t.on = true;
  const MassTable& m = experimental_mass_table();
  for (const FragmentState& s : fragment_states()) {
    const int i = find_nuclide(m, s.Z, s.A);
    if (i == 0) continue;  // every fragment of the table has a measured mass
    const double excess = m.MTEXC(i) + s.energy;
    t.fragments.push_back({s.Z, s.A, s.A * ATOMIC_MASS_UNIT + excess, excess, s.two_j + 1});
    t.nuclei[s.Z][s.A].bound = true;
  }
  for (int A = 2; A <= FERMI_MAX_A; ++A)
    for (int Z = 0; Z <= A; ++Z) {
      FermiTables::Nucleus& nu = t.nuclei[Z][A];
      const int i = find_nuclide(m, Z, A);
      if (i == 0) continue;
      nu.known = true;
      nu.excess = m.MTEXC(i);
      nu.first = static_cast<int>(t.channels.size());
      FermiChannel c;
      add_channels(t, Z, A, Z, A, 0, c, 0);
      nu.count = static_cast<int>(t.channels.size()) - nu.first;
      if (nu.count > FERMI_MAX_CHANNELS)
        throw std::logic_error("Fermi break-up: nucleus Z = " + std::to_string(Z) +
                               ", A = " + std::to_string(A) + " has " + std::to_string(nu.count) +
                               " channels, more than the " + std::to_string(FERMI_MAX_CHANNELS) +
                               " a break-up can weigh (FERMI_MAX_CHANNELS)");
    }
}

void fermi_break_up(const FermiTables& t, int Z, int A, double exc, Rng& rng, BreakUp& out) {
  out = BreakUp{};
  out.Z = Z;
  out.A = A;
  out.exc = exc;
  const FermiTables::Nucleus& nu = t.nucleus(Z, A);
  const FermiChannel* const first = t.channels.data() + nu.first;
  // The weights of the channels, once (the preparation keeps nu.count within the buffer).
  double weight[FERMI_MAX_CHANNELS];
  double total = 0.0;
  for (int i = 0; i < nu.count; ++i) {
    weight[i] = channel_weight(first[i], exc);
    total += weight[i];
  }
  if (!(total > 0.0)) return;
  // The channel whose cumulative weight first passes u total (the last open one at the top).
  const double u = rng.RAN() * total;
  const FermiChannel* chosen = nullptr;
  double sum = 0.0;
  for (int i = 0; i < nu.count; ++i) {
    const double w = weight[i];
    if (w <= 0.0) continue;
    chosen = first + i;
    sum += w;
    if (sum > u) break;
  }
  const FermiChannel& c = *chosen;
  out.n = c.n;
  out.ekin = exc - c.q;
  double m[FERMI_MAX_FRAGMENTS];
  for (int i = 0; i < c.n; ++i) {
    out.frag[i] = c.frag[i];
    m[i] = t.fragments[static_cast<std::size_t>(c.frag[i])].mass;
  }
  if (c.n == 2) {
    // Back to back, with the momentum of the kinetic energy.
    const double p = std::sqrt(2.0 * out.ekin * m[0] * m[1] / (m[0] + m[1]));
    double d[3];
    direction(rng, d);
    for (int k = 0; k < 3; ++k) {
      out.p[0][k] = p * d[k];
      out.p[1][k] = -p * d[k];
    }
    return;
  }
  // Uniform in phase space: momenta of a Maxwell distribution (normal with variance m_i) less
  // their centre-of-mass share have a density that depends on the kinetic energy alone, so
  // scaled to the kinetic energy of the channel they are uniform on its energy shell.
  double total_p[3] = {0, 0, 0}, mass = 0.0;
  for (int i = 0; i < c.n; ++i) {
    mass += m[i];
    for (int k = 0; k < 3; ++k) {
      out.p[i][k] = std::sqrt(m[i]) * normal(rng);
      total_p[k] += out.p[i][k];
    }
  }
  double kinetic = 0.0;
  for (int i = 0; i < c.n; ++i) {
    for (int k = 0; k < 3; ++k) out.p[i][k] -= m[i] / mass * total_p[k];
    kinetic += (out.p[i][0] * out.p[i][0] + out.p[i][1] * out.p[i][1] + out.p[i][2] * out.p[i][2]) /
               (2.0 * m[i]);
  }
  const double scale = std::sqrt(out.ekin / kinetic);
  for (int i = 0; i < c.n; ++i)
    for (int k = 0; k < 3; ++k) out.p[i][k] *= scale;
}

namespace {

// The evaporation channel (numbering E) of a fragment no heavier than an alpha.
int evaporation_channel(const FermiFragment& f) {
  for (int j = 1; j <= 6; ++j)
    if (charge_e(j) == f.Z && mass_number_e(j) == f.A) return j;
  return 0;
}

// The break-up of nucleus (Z, A) at the event's excitation: its fragments but the final nucleus
// counted as the evaporation's particles, the final nucleus's recoil added to the evaporation's.
void break_up(const EventContext& ctx, int Z, int A) {
  const FermiTables& t = ctx.evap.fermi;
  EventState& s = ctx.ev;
  BreakUp& b = ctx.brk;
  fermi_break_up(t, Z, A, s.EXC, ctx.rng, b);
  if (b.n == 0) return;  // no channel open: the nucleus stays, its excitation goes to photons
  // The final nucleus: the heaviest fragment (of two equally heavy, the one with more protons).
  int h = 0;
  for (int i = 1; i < b.n; ++i) {
    const FermiFragment& f = t.fragments[static_cast<std::size_t>(b.frag[i])];
    const FermiFragment& fh = t.fragments[static_cast<std::size_t>(b.frag[h])];
    if (f.A > fh.A || (f.A == fh.A && f.Z > fh.Z)) h = i;
  }
  int* counter[7] = {nullptr, &s.NEVN, &s.NEVP, &s.NEVD, &s.NEVT, &s.NEVH, &s.NEVA};
  for (int i = 0; i < b.n; ++i) {
    if (i == h) continue;
    const FermiFragment& f = t.fragments[static_cast<std::size_t>(b.frag[i])];
    const int j = evaporation_channel(f);
    ++*counter[j];
    s.AMFIN -= mass_e(j);
    const double* p = b.p[i];
    const auto e = static_cast<float>((p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) / (2.0 * f.mass));
    const int type = e_to_s(j);
    if (type != 0 && ctx.params.ISTORE(type) == 1) MEMEQ(ctx, e, type, s.VRX, s.VRY, s.VRZ);
  }
  const double mh = t.fragments[static_cast<std::size_t>(b.frag[h])].mass;
  s.VEX += static_cast<float>(b.p[h][0] / mh);
  s.VEY += static_cast<float>(b.p[h][1] / mh);
  s.VEZ += static_cast<float>(b.p[h][2] / mh);
  s.EXC = 0.0f;
  count_removed(s);
}

// The charge and mass number of the nucleus the event holds now.
void residual_now(const EventContext& ctx, int& Z, int& A) {
  const EventState& s = ctx.ev;
  Z = ctx.nuc.IZNUCL - (s.IREMZ - 1);
  A = ctx.nuc.IZNUCL + ctx.nuc.INNUCL - (s.IREMN - 1) - (s.IREMZ - 1);
}

}  // namespace

bool BREAKUP(const EventContext& ctx) {
  const FermiTables& t = ctx.evap.fermi;
  if (!t.on) return false;
  EventState& s = ctx.ev;
  int Z = 0, A = 0;
  residual_now(ctx, Z, A);
  if (!t.covers(Z, A)) return false;
  ++ctx.evapc.NEVAP;
  ctx.evapc.EXCSUM += s.EXC;
  s.AMFIN = s.AMRES;
  break_up(ctx, Z, A);
  return true;
}

void break_up_unbound(const EventContext& ctx) {
  const FermiTables& t = ctx.evap.fermi;
  if (!t.on) return;
  int Z = 0, A = 0;
  residual_now(ctx, Z, A);
  if (t.covers(Z, A) && !t.nucleus(Z, A).bound) break_up(ctx, Z, A);
}

}  // namespace velmo
