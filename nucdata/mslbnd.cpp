#include "nucdata/mslbnd.hpp"

#include <cmath>
#include <stdexcept>

namespace velmo {

namespace {

// Magic numbers of the shell correction (protons and neutrons alike) and the derived tables,
// rebuilt for every nucleus.
struct ShellTables {
  Table1<float, 1, 10> EMAGIC, EMAG53;
  Table1<float, 1, 9> QSHELL;

  ShellTables() {
    constexpr float magic[10] = {0, 2, 8, 14, 28, 50, 82, 126, 184, 258};
    for (int i = 1; i <= 10; ++i) {
      EMAGIC(i) = magic[i - 1];
      EMAG53(i) = std::pow(EMAGIC(i), 5.0f / 3.0f);
    }
    for (int i = 1; i <= 9; ++i)
      QSHELL(i) = 0.6f * (EMAG53(i + 1) - EMAG53(i)) / (EMAGIC(i + 1) - EMAGIC(i));
  }

  // The shell function of a nucleon number.
  float F(int n) const {
    const float x = static_cast<float>(n);
    // PRECAM keeps every nucleon number of the window at most MAXN or MAXP.
    if (n > 258) throw std::invalid_argument("MSLBND: nucleon number above the last magic number");
    int i = 1;
    if (x > 2.0f) {
      i = 2;
      while (i < 9 && x > EMAGIC(i + 1)) ++i;
    }
    return QSHELL(i) * (x - EMAGIC(i)) - 0.6f * (std::pow(x, 5.0f / 3.0f) - EMAG53(i));
  }
};

// Minimum over theta > 0 of E(theta) = C2 theta^2 - C3 theta^3 + S (1 - 2 theta^2) exp(-theta^2),
// found by Newton's method on its stationary-point condition g(theta) = 0.  Returns false when
// the search fails (no shell correction).
bool deformed_minimum(float S, float C2, float C3, float& esh) {
  const float s = S / C2, c = 1.5f * C3 / C2;
  auto g = [&](float t) { return 1.0f - c * t - s * std::exp(-t * t) * (3.0f - 2.0f * t * t); };
  auto dg = [&](float t) { return s * std::exp(-t * t) * t * (10.0f - 4.0f * t * t) - c; };
  auto d2e = [&](float t) {
    const float t2 = t * t;
    return 2.0f * C2 - 6.0f * C3 * t -
           2.0f * S * std::exp(-t2) * (3.0f - 12.0f * t2 + 4.0f * t2 * t2);
  };

  float start = 1.0f;
  // The first search starts at 1; when it leaves theta > 0 or ends on a maximum, the scan picks
  // a new start and the search runs once more.  A second failure of that kind gives up: the scan
  // would only find the same start again.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    float t = start;
    bool rescan = false;
    for (int step = 1; step <= 10; ++step) {
      const float t1 = t - g(t) / dg(t);
      if (!(t1 > 0.0f)) {  // also a step that is not a number
        rescan = true;
        break;
      }
      if (std::fabs(t1 - t) < 1e-4f) {
        if (d2e(t1) > 0.0f) {
          esh = S * (1.0f - 2.0f * t1 * t1) * std::exp(-t1 * t1) + (C2 - C3 * t1) * t1 * t1;
          return true;
        }
        rescan = true;
        break;
      }
      t = t1;
    }
    if (!rescan || attempt == 2) return false;  // no convergence in 10 steps, or second failure
    bool found = false;
    for (int k = 1; k <= 20; ++k) {
      const float tk = 0.1f * static_cast<float>(k);
      if (g(tk) * C2 >= 0.0f) {
        start = tk;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return false;
}

}  // namespace

MslMass msl_mass(int Z, int N) {
  const ShellTables sh;
  const int iA = Z + N;
  const float z = static_cast<float>(Z), n = static_cast<float>(N), A = static_cast<float>(iA);
  const float I = (n - z) / A;
  const float A13 = std::cbrt(A);
  const float A23 = A13 * A13;
  const float ES = 17.9439f * A23 * (1.0f - 1.7826f * I * I);
  const float EC = 0.7053f * z * z / A13;
  const float P = 11.0f / std::sqrt(A);

  MslMass m;
  m.pairing = static_cast<float>(1 - iA + 2 * (N / 2 + Z / 2)) * P;
  m.liquid_drop = 7.28899f * z + 8.07144f * n - 15.4941f * A * (1.0f - 1.7826f * I * I) + ES + EC -
                  1.15303f * z * z / A;

  // Shell correction: spherical term, then the deformation that may lower it.
  const float S = 5.8f * ((sh.F(N) + sh.F(Z)) * std::pow(2.0f / A, 2.0f / 3.0f) - 0.325f * A13);
  const float as = 17.9439f * (1.0f - 1.7826f * I * I);
  const float xf = EC / (2.0f * ES);
  const float C2 = 2.0f * 0.197136f * as * (1.0f - xf);
  const float C3 = 0.03727989f * as * (1.0f + 2.0f * xf) / A13;
  if ((1.0f - 3.0f * S / C2) * C2 > 0.0f) {
    m.shell = S;
  } else {
    float esh = 0;
    m.shell = deformed_minimum(S, C2, C3, esh) ? esh : 0.0f;
  }
  return m;
}

void MSLBND(float ZC, float AC, int NZ, int NA, MslTables& out, const MassTable& table) {
  if (NZ > MSL_MAX_NZ || NA > MSL_MAX_NA)
    throw std::invalid_argument("MSLBND: window larger than its tables");
  const int ZCi = static_cast<int>(ZC);
  const int NCi = static_cast<int>(AC - ZC);

  // Mass excesses of the grid nuclei, with the daughters of alpha emission.
  for (int IZ = 1; IZ <= NZ + 2; ++IZ)
    for (int IA = 1; IA <= NA + 2; ++IA) {
      const MslMass m = msl_mass(ZCi + 1 - IZ, NCi + 1 - IA);
      out.EXMSL(IA, IZ) = (m.liquid_drop - m.pairing) + m.shell;
    }

  auto E = [&](int IA, int IZ) { return out.EXMSL(IA, IZ); };
  for (int IZ = 1; IZ <= NZ; ++IZ)
    for (int IA = 1; IA <= NA; ++IA) {
      out.BNDMSL(IZ, IA, 1) = E(IA + 1, IZ) + 8.07f - E(IA, IZ);
      out.BNDMSL(IZ, IA, 2) = E(IA, IZ + 1) + 7.29f - E(IA, IZ);
      out.BNDMSL(IZ, IA, 3) = E(IA + 2, IZ + 2) + 2.42f - E(IA, IZ);
      out.BNDMSL(IZ, IA, 4) = E(IA + 1, IZ + 1) + 13.3f - E(IA, IZ);
    }

  // Experimental masses: the particles first; without all four nothing is replaced.
  const int in = find_nuclide(table, 0, 1), ih = find_nuclide(table, 1, 1),
            ia = find_nuclide(table, 2, 4), id = find_nuclide(table, 1, 2);
  if (in == 0 || ih == 0 || ia == 0 || id == 0) return;
  const float particle[4] = {table.MTEXC(in), table.MTEXC(ih), table.MTEXC(ia), table.MTEXC(id)};
  // Daughters for L = 1 neutron, 2 proton, 3 alpha, 4 deuteron: (dZ, dA).
  constexpr int DZ[4] = {0, 1, 2, 1}, DA[4] = {1, 1, 4, 2};

  for (int IZ = 1; IZ <= NZ; ++IZ)
    for (int IA = 1; IA <= NA; ++IA) {
      const int Z = ZCi + 1 - IZ;
      const int A = Z + NCi + 1 - IA;
      const int ip = find_nuclide(table, Z, A);
      if (ip == 0) continue;
      int idau[4];
      bool all = true;
      for (int L = 0; L < 4 && all; ++L) {
        idau[L] = find_nuclide(table, Z - DZ[L], A - DA[L]);
        all = idau[L] != 0;
      }
      if (!all) continue;
      for (int L = 0; L < 4; ++L)
        out.BNDMSL(IZ, IA, L + 1) = table.MTEXC(idau[L]) + particle[L] - table.MTEXC(ip);
    }
}

}  // namespace velmo
