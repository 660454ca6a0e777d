/*
 * Builds the Cameron binding-energy grid of a task and derives separation energies from it. PRECAM
 * works out the compound nucleus, fills ATO with the Cameron mass excess of every nuclide from the
 * compound nucleus down to N = 1, Z = 1, and then fills QBON as particle mass excess plus daughter
 * mass excess minus parent mass excess. use_measured_light_masses reads INNUCL, IZNUCL, NA and NZ
 * as PRECAM left them. It rewrites only those QBON entries whose parent and daughter are both
 * light and measured, so prepare_separation_energies calls it last.
 */
#include "nucdata/precam.hpp"

#include <cmath>

#include "base/errors.hpp"
#include "nucdata/mass_table.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

// Cameron shell-and-pairing corrections by neutron number (CAMN) and proton number (CAMP).
constexpr float CAMN_DATA[MAXN] = {
    -8.4f,  -12.9f,  -8.f,   -11.9f,  -9.2f,   -12.5f,  -10.8f,  -13.6f,  -11.2f,  -12.2f, -12.81f,
    -15.4f, -13.07f, -15.8f, -13.81f, -14.98f, -12.63f, -13.76f, -11.37f, -12.38f, -9.23f, -9.65f,
    -7.64f, -9.17f,  -8.05f, -9.72f,  -8.87f,  -10.76f, -8.64f,  -8.89f,  -6.6f,   -7.13f, -4.77f,
    -5.33f, -3.06f,  -3.79f, -1.72f,  -2.79f,  -0.93f,  -2.19f,  -0.52f,  -1.9f,   -0.45f, -2.2f,
    -1.22f, -3.07f,  -2.42f, -4.37f,  -3.94f,  -6.08f,  -4.49f,  -4.5f,   -3.14f,  -2.93f, -1.04f,
    -1.36f, 0.69f,   0.21f,  2.11f,   1.33f,   3.29f,   2.46f,   4.3f,    3.32f,   4.79f,  3.62f,
    4.97f,  3.64f,   4.63f,  3.07f,   4.06f,   2.49f,   3.3f,    1.46f,   2.06f,   0.51f,  0.74f,
    -1.18f, -1.26f,  -3.54f, -3.97f,  -5.26f,  -4.18f,  -3.71f,  -2.1f,   -1.7f,   -0.08f, -0.18f,
    0.94f,  0.27f,   1.13f,  0.08f,   0.91f,   0.31f,   0.49f,   -0.78f,  0.08f,   -1.15f, -0.23f,
    -1.41f, -0.42f,  -1.55f, -0.55f,  -1.66f,  -0.66f,  -1.73f,  -0.75f,  -1.74f,  -0.78f, -1.69f,
    -0.78f, -1.6f,   -0.75f, -1.46f,  -0.67f,  -1.26f,  -0.51f,  -1.04f,  -0.53f,  -1.84f, -2.42f,
    -4.52f, -4.76f,  -6.33f, -6.76f,  -7.81f,  -5.8f,   -5.37f,  -3.63f,  -3.35f};

constexpr float CAMP_DATA[MAXP] = {
    20.8f,  15.8f,  21.f,   16.8f,   19.8f,   16.5f,  18.8f,  16.5f,  18.5f,  17.2f,  18.26f,
    15.05f, 16.01f, 12.04f, 13.27f,  11.09f,  12.17f, 10.26f, 11.04f, 8.41f,  9.79f,  7.36f,
    8.15f,  5.63f,  5.88f,  3.17f,   3.32f,   0.82f,  1.83f,  0.97f,  2.33f,  1.27f,  2.92f,
    1.61f,  2.91f,  1.35f,  2.4f,    0.89f,   1.74f,  0.36f,  0.95f,  -0.65f, -0.04f, -1.73f,
    -0.96f, -2.87f, -2.05f, -4.05f,  -3.4f,   -5.72f, -3.75f, -4.13f, -2.42f, -2.85f, -1.01f,
    -1.33f, 0.54f,  -0.02f, 1.74f,   0.75f,   2.24f,  1.f,    1.98f,  0.79f,  1.54f,  0.39f,
    1.08f,  0.f,    0.78f,  -0.35f,  0.58f,   -0.55f, 0.59f,  -0.61f, 0.59f,  -0.35f, 0.32f,
    -0.96f, -0.52f, -2.08f, -2.46f,  -3.64f,  -1.55f, -0.96f, 0.97f,  0.88f,  2.37f,  1.75f,
    2.72f,  1.9f,   2.55f,  1.46f,   1.93f,   0.86f,  1.17f,  0.08f,  -0.39f, -0.76f, -0.39f,
    -1.51f, -1.17f, -2.36f, -1.95f,  -3.06f,  -2.62f, -3.55f, -2.95f, -3.75f, -3.07f, -3.79f,
    -3.06f, -3.77f, -3.05f, -3.78f,  -3.12f,  -3.9f,  -3.35f, -4.24f, -3.86f, -4.92f, -5.06f,
    -6.77f, -7.41f, 9.18f,  -10.16f, -11.12f, -9.76f, -9.23f, -7.96f, -7.65f};

// Both lookups take 1-based numbers and are only valid up to MAXN or MAXP; PRECAM checks the
// compound nucleus against these limits before it calls either one.
float CAMN(int n) { return CAMN_DATA[n - 1]; }
float CAMP(int z) { return CAMP_DATA[z - 1]; }

// Neutrons and protons that particle K carries away.
constexpr int DN[6] = {1, 0, 1, 2, 1, 2};
// Indexed by K - 1. For example, an alpha (K = 6) takes two neutrons and two protons, so its
// daughter of grid point (IA, IZ) is (IA + 2, IZ + 2).
constexpr int DZ[6] = {0, 1, 1, 1, 2, 2};

// The Cameron mass formula for N neutrons and Z protons.
float cameron_mass_excess(int n, int z) {
  const float Z = static_cast<float>(z);
  const float A = static_cast<float>(n + z);
  const float I = (A - 2.0f * Z) / A;
  const float A13 = std::cbrt(A);
  const float A23 = A13 * A13;
  const float A43 = A23 * A23;
  const float Z43 = std::cbrt(Z) * Z;
  const float surf = 1.0f - 0.62025f / A23;
  return A * (8.367f - 17.0354f + 31.4506f * I * I) + CAMP(z) + CAMN(n) - 0.783f * Z +
         0.779f * Z * (Z - 1.0f) / A13 * (1.0f + 1.2273f / A - 1.5849f / A23 + 1.5772f / A43) -
         0.4328f * Z43 / A13 * (1.0f - 0.57811f / A13 + 0.49597f / A - 0.14518f / A23) +
         surf * surf * A23 * (25.8357f - 44.2355f * I * I);
}

void limit_message(Printer& iout, int count, bool neutrons) {
  iout.write("(1X,'ERROR IN PRECAM: PERMISSIBLE AMOUNT IS EXCEEDED FOR:',/,1X,5X,I5,' > ',I5)"_f,
             count, neutrons ? MAXN : MAXP);
  if (neutrons)
    iout.write(
        "(1X,'NEUTRONS IN TARGET NUCLEUS. ADD NEW CAMN AND CAMP DATA (SEE',/,"
        "1X,'CORRESPONDING BLOCK DATA) AND CHANGE DIMENSION OF THESE ',/,"
        "1X,'ARRAYS IN ALL CODE AND MAXN AND MAXP VALUES IN PRECAM (!)')"_f);
  else
    iout.write(
        "(1X,'PROTONS IN TARGET NUCLEUS. ADD NEW CAMN AND CAMP DATA (SEE',/,"
        "1X,'CORRESPONDING BLOCK DATA) AND CHANGE DIMENSION OF THESE ',/,"
        "1X,'ARRAYS IN ALL CODE AND MAXN AND MAXP VALUES IN PRECAM  (!)')"_f);
}

}  // namespace

float particle_mass_excess(int K) {
  static const float m[6] = {931.5015869f * 0.00866527f,
                             931.5015869f * 0.00782522f,
                             931.5015869f * 0.01410222f,
                             931.5015869f * 0.01604971f,
                             14.931672f,
                             2.424978f};
  return m[K - 1];
}

Compound compound_nucleus(const RunParams& p) {
  // AT - ZT is truncated after the subtraction, so AT = 56.9 with ZT = 26 gives N = 30. An IPROJ
  // other than 1, 2 or 3 leaves the target as it is.
  Compound c{static_cast<int>(p.AT - p.ZT), static_cast<int>(p.ZT)};
  switch (p.IPROJ) {
    case 1: c.N += 1; break;
    case 2: c.Z += 1; break;
    case 3:
      c.N += 2;
      c.Z += 2;
      break;
    default: break;
  }
  return c;
}

void PRECAM(const RunParams& p, NucData& nd, Printer& iout, int min_steps) {
  const Compound c = compound_nucleus(p);
  const int INNUCL = c.N, IZNUCL = c.Z;
  nd.INNUCL = INNUCL;
  nd.IZNUCL = IZNUCL;

  // These checks come before any table is touched, so no CAMN or CAMP lookup is ever made past its
  // data.
  if (INNUCL > MAXN) {
    limit_message(iout, INNUCL, true);
    throw RunStop("PRECAM: too many neutrons");
  }
  if (IZNUCL > MAXP) {
    limit_message(iout, IZNUCL, false);
    throw RunStop("PRECAM: too many protons");
  }

  nd.ATO.fill(0.0f);
  // Index mapping: n = INNUCL lands at IA = 1 (the compound nucleus) and n = 1 at IA = INNUCL.
  // Cells outside 1..INNUCL and 1..IZNUCL stay 0.
  for (int n = 1; n <= INNUCL; ++n)
    for (int z = 1; z <= IZNUCL; ++z)
      nd.ATO(INNUCL - n + 1, IZNUCL - z + 1) = cameron_mass_excess(n, z);

  // Two steps are kept back so that the heaviest daughter (IA + 2, IZ + 2) stays inside the filled
  // part of ATO. For example, INNUCL = 30 gives NA = 28, and an alpha from IA = 28 reads IA = 30,
  // which is n = 1.
  nd.NA = INNUCL - 2;
  nd.NZ = IZNUCL - 2;
  // The refusal comes after ATO and NA/NZ are written but before QBON, so a stopped run leaves
  // QBON as it was.
  if (nd.NA < min_steps || nd.NZ < min_steps) {
    iout.write(
        "(/,' ****** SUBROUTINE PRECAM *******',/,"
        "1X,' TOO SMALL',' NUMBER OF CASCADES WILL BE SIMULATED  ',I5,' AND ',I5,/,/,"
        "' CALL AUTHORS OF VELMO  (AND LOOK IN THEIR EYES).',/,/)"_f,
        nd.NA, nd.NZ);
    throw RunStop("PRECAM: grid too small");
  }

  nd.QBON.fill(0.0f);
  for (int K = 1; K <= 6; ++K) {
    const float mK = particle_mass_excess(K);
    for (int IZ = 1; IZ <= nd.NZ; ++IZ)
      for (int IA = 1; IA <= nd.NA; ++IA)
        nd.QBON(IA, IZ, K) = mK + nd.ATO(IA + DN[K - 1], IZ + DZ[K - 1]) - nd.ATO(IA, IZ);
  }
}

void use_measured_light_masses(NucData& nd) {
  const MassTable& t = experimental_mass_table();
  // Mass excess of grid nucleus (IA, IZ), or NaN when it is not light or not measured.
  auto measured = [&](int IA, int IZ) {
    // This inverts the grid mapping used for ATO: IA = 1 gives the compound nucleus's own neutron
    // number.
    const int n = nd.INNUCL - IA + 1, z = nd.IZNUCL - IZ + 1;
    // Giving NaN rather than 0 matters: NaN carries through the sum below, so one unmeasured or
    // heavy nucleus makes q NaN instead of a false energy.
    if (n < 0 || z < 0 || n + z < 1 || n + z > MEASURED_MASS_A) return std::nanf("");
    const int i = find_nuclide(t, z, n + z);
    // An index of 0 from find_nuclide is taken to mean the nuclide is absent from the table.
    return i == 0 ? std::nanf("") : t.MTEXC(i);
  };
  for (int K = 1; K <= 6; ++K)
    for (int IZ = 1; IZ <= nd.NZ; ++IZ)
      for (int IA = 1; IA <= nd.NA; ++IA) {
        const float q =
            particle_mass_excess(K) + measured(IA + DN[K - 1], IZ + DZ[K - 1]) - measured(IA, IZ);
        // A NaN q keeps whatever QBON already held, whether the Cameron or the mass-formula value.
        if (!std::isnan(q)) nd.QBON(IA, IZ, K) = q;
      }
}

}  // namespace velmo
