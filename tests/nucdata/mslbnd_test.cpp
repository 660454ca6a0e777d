#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "base/params.hpp"
#include "base/printer.hpp"
#include "nucdata/mass_table.hpp"
#include "nucdata/mslbnd.hpp"
#include "nucdata/precam.hpp"
#include "nucdata/separation_energies.hpp"

namespace velmo {
namespace {

// A task's parameters and nuclear data, with its main output discarded.
struct TaskNucData {
  RunParams params{};
  NucData nuc{};
  Printer out;
  Printer& iout() { return out; }
};

float table_mass(const MassTable& t, int Z, int A) {
  const int i = find_nuclide(t, Z, A);
  return i ? t.MTEXC(i) : NAN;
}

// A mass table without any nuclide: the mass formula alone.
const MassTable& no_measured_masses() {
  static const std::vector<int> keys{INT_MIN};
  static const std::vector<float> excess{0.0f};
  static const MassTable table{keys, excess};
  return table;
}

TEST(MassTable, EveryNuclideIsFoundAtItsOwnEntry) {
  const MassTable& t = experimental_mass_table();
  EXPECT_EQ(t.NMTAB(), 2506);
  for (int i = 4; i <= t.NMTAB(); ++i) {
    const int Z = t.MTKEY(i) / 999, A = t.MTKEY(i) % 999;
    ASSERT_EQ(find_nuclide(t, Z, A), i) << "Z=" << Z << " A=" << A;
  }
  EXPECT_EQ(find_nuclide(t, 0, 1), 4);      // the neutron, after the three pion rows
  EXPECT_EQ(find_nuclide(t, 50, 200), 0);   // not measured
  EXPECT_EQ(find_nuclide(t, 120, 300), 0);  // beyond the table
}

TEST(MassFormula, PairingSigns) {
  struct Case {
    int Z, N, sign;
  } cases[] = {{26, 30, +1}, {26, 31, 0}, {27, 30, 0}, {27, 31, -1},
               {2, 2, +1},   {1, 1, -1},  {1, 2, 0},   {82, 126, +1}};
  for (const Case& c : cases) {
    const MslMass m = msl_mass(c.Z, c.N);
    EXPECT_FLOAT_EQ(m.pairing, static_cast<float>(c.sign) * 11.0f / std::sqrt(float(c.Z + c.N)))
        << "Z=" << c.Z << " N=" << c.N;
    EXPECT_TRUE(std::isfinite(m.liquid_drop) && std::isfinite(m.shell));
  }
}

// The mass formula with its pairing and deformation-damped shell correction against all measured
// masses from A = 60 on: a wrong pairing sign alone raises the deviation to 1.9 MeV rms, a
// missing shell correction much more.  The doubly magic 208Pb keeps its large spherical shell
// term; 238U is deformed, which damps its correction.
TEST(MassFormula, FollowsMeasuredMasses) {
  const MassTable& t = experimental_mass_table();
  double sum2 = 0;
  int n = 0;
  for (int i = 4; i <= t.NMTAB(); ++i) {
    const int Z = t.MTKEY(i) / 999, A = t.MTKEY(i) % 999;
    if (A < 60) continue;
    const MslMass m = msl_mass(Z, A - Z);
    const double dev = (m.liquid_drop - m.pairing) + m.shell - t.MTEXC(i);
    ASSERT_LT(std::fabs(dev), 5.5) << "Z=" << Z << " A=" << A;
    sum2 += dev * dev;
    ++n;
  }
  EXPECT_LT(std::sqrt(sum2 / n), 1.35);
  EXPECT_LT(msl_mass(82, 126).shell, -10.0f);
  EXPECT_GT(msl_mass(92, 146).shell, -2.0f);
}

// n + 16O: the window of the compound 17O reaches down to Z = 1.  Wherever a grid point's parent
// and its four daughters are measured, the separation energies come from the table alone.
TEST(MassFormula, LightWindowTakesTableValues) {
  const MassTable& t = experimental_mass_table();
  auto msl = std::make_unique<MslTables>();
  MSLBND(8.0f, 17.0f, 6, 7, *msl);
  const float mn = table_mass(t, 0, 1), mh = table_mass(t, 1, 1), ma = table_mass(t, 2, 4),
              md = table_mass(t, 1, 2);
  int tabulated = 0;
  for (int IZ = 1; IZ <= 8; ++IZ)
    for (int IA = 1; IA <= 9; ++IA) ASSERT_TRUE(std::isfinite(msl->EXMSL(IA, IZ)));
  for (int IZ = 1; IZ <= 6; ++IZ)
    for (int IA = 1; IA <= 7; ++IA) {
      const int Z = 9 - IZ, A = Z + 10 - IA;
      const float parent = table_mass(t, Z, A), dn = table_mass(t, Z, A - 1),
                  dp = table_mass(t, Z - 1, A - 1), da = table_mass(t, Z - 2, A - 4),
                  dd = table_mass(t, Z - 1, A - 2);
      if (std::isnan(parent + dn + dp + da + dd)) continue;
      ++tabulated;
      SCOPED_TRACE(::testing::Message() << "Z=" << Z << " A=" << A);
      EXPECT_EQ(msl->BNDMSL(IZ, IA, 1), dn + mn - parent);
      EXPECT_EQ(msl->BNDMSL(IZ, IA, 2), dp + mh - parent);
      EXPECT_EQ(msl->BNDMSL(IZ, IA, 3), da + ma - parent);
      EXPECT_EQ(msl->BNDMSL(IZ, IA, 4), dd + md - parent);
    }
  EXPECT_GE(tabulated, 35);
  EXPECT_NEAR(msl->BNDMSL(1, 1, 1), 4.1431f, 1e-3f);  // measured S_n of 17O
}

// 11B blanked out of the table: the grid points that need it as parent or daughter (among them
// 15N, whose alpha daughter it is, although 15N and its other daughters are measured) keep all
// four formula values; every other point keeps its table values.
TEST(MassFormula, UntabulatedDaughterKeepsFormulaValues) {
  const MassTable& full = experimental_mass_table();
  std::vector<int> keys(full.key.begin(), full.key.end());
  std::vector<float> excess(full.excess.begin(), full.excess.end());
  const int b11 = 999 * 5 + 11;
  keys[static_cast<std::size_t>(find_nuclide(full, 5, 11) - 1)] = INT_MIN;
  const MassTable without_b11{keys, excess};

  auto with_all = std::make_unique<MslTables>(), with_hole = std::make_unique<MslTables>(),
       formula = std::make_unique<MslTables>();
  MSLBND(8.0f, 17.0f, 6, 7, *with_all, full);
  MSLBND(8.0f, 17.0f, 6, 7, *with_hole, without_b11);
  MSLBND(8.0f, 17.0f, 6, 7, *formula, no_measured_masses());

  int holes = 0;
  for (int IZ = 1; IZ <= 6; ++IZ)
    for (int IA = 1; IA <= 7; ++IA) {
      const int Z = 9 - IZ, A = Z + 10 - IA;
      const int used[5] = {999 * Z + A, 999 * Z + A - 1, 999 * (Z - 1) + A - 1,
                           999 * (Z - 2) + A - 4, 999 * (Z - 1) + A - 2};
      const bool needs_b11 = std::find(std::begin(used), std::end(used), b11) != std::end(used);
      holes += needs_b11;
      const MslTables& expected = needs_b11 ? *formula : *with_all;
      for (int L = 1; L <= 4; ++L)
        EXPECT_EQ(with_hole->BNDMSL(IZ, IA, L), expected.BNDMSL(IZ, IA, L))
            << "Z=" << Z << " A=" << A << " L=" << L;
    }
  EXPECT_EQ(holes, 5);
  // 15N (IZ = 2, IA = 2) is measured with all daughters: the full table changes its values.
  EXPECT_NE(with_all->BNDMSL(2, 2, 3), formula->BNDMSL(2, 2, 3));
}

// The per-task preparation for n + 208Pb: the window (9 proton by 22 neutron steps) of the
// neutron, proton, deuteron and alpha planes takes the mass-formula values, all else stays Cameron.
TEST(SeparationEnergies, WindowOverwritesFourPlanes) {
  auto ctx = std::make_unique<TaskNucData>();
  ctx->params.IPROJ = 1;
  ctx->params.ZT = 82;
  ctx->params.AT = 208;
  prepare_separation_energies(ctx->params, ctx->nuc, ctx->iout());
  const NucData& nd = ctx->nuc;

  auto cameron = std::make_unique<NucData>();
  Printer quiet;
  PRECAM(ctx->params, *cameron, quiet);
  ASSERT_EQ(nd.NA, cameron->NA);
  ASSERT_EQ(nd.NZ, cameron->NZ);

  const int from_l[7] = {0, 1, 2, 4, 0, 0, 3};  // QBON plane K <- BNDMSL plane
  for (int K = 1; K <= 6; ++K)
    for (int IZ = 1; IZ <= nd.NZ; ++IZ)
      for (int IA = 1; IA <= nd.NA; ++IA) {
        const bool window = IZ <= 9 && IA <= 22 && from_l[K] != 0;
        const float expected = window ? nd.msl.BNDMSL(IZ, IA, from_l[K]) : cameron->QBON(IA, IZ, K);
        ASSERT_EQ(nd.QBON(IA, IZ, K), expected) << "K=" << K << " IA=" << IA << " IZ=" << IZ;
      }
  // The neutron separation energy of the compound 209Pb is the measured one.
  const MassTable& t = experimental_mass_table();
  EXPECT_FLOAT_EQ(nd.QBON(1, 1, 1),
                  table_mass(t, 82, 208) + table_mass(t, 0, 1) - table_mass(t, 82, 209));
}

// The measured neutron separation energy M(Z, A-1) + M_n - M(Z, A); NaN when a mass is missing.
double measured_sn(const MassTable& t, int Z, int A) {
  return table_mass(t, Z, A - 1) + table_mass(t, 0, 1) - table_mass(t, Z, A);
}

// What a task stores, against measured separation energies.  Near heavy compound nuclei some grid
// points miss a measured nuclide (mostly the alpha daughter) and keep the mass formula's values:
// their neutron separation energies follow the measured ones within 0.3 MeV rms, well inside the
// formula's accuracy for masses (1.4 MeV rms); with the pairing term of the wrong sign they are
// 1.4 to 1.7 MeV off.  The other points hold the measured values themselves.
TEST(SeparationEnergies, TaskGridFollowsMeasuredValues) {
  const MassTable& t = experimental_mass_table();
  struct Task {
    int iproj;
    float zt, at;
  } tasks[] = {{2, 82, 208}, {1, 82, 208}, {2, 79, 197}, {1, 74, 184}, {1, 50, 120}, {1, 64, 158}};
  double sum2 = 0;
  int formula = 0;
  for (const Task& task : tasks) {
    auto ctx = std::make_unique<TaskNucData>();
    ctx->params.IPROJ = task.iproj;
    ctx->params.ZT = task.zt;
    ctx->params.AT = task.at;
    prepare_separation_energies(ctx->params, ctx->nuc, ctx->iout());
    const NucData& nd = ctx->nuc;
    for (int IZ = 1; IZ <= 9; ++IZ)
      for (int IA = 1; IA <= 22; ++IA) {
        const int Z = nd.IZNUCL + 1 - IZ, A = Z + nd.INNUCL + 1 - IA;
        const double sn = measured_sn(t, Z, A);
        if (std::isnan(sn)) continue;
        const double daughters =
            table_mass(t, Z - 1, A - 1) + table_mass(t, Z - 2, A - 4) + table_mass(t, Z - 1, A - 2);
        const bool tabulated = !std::isnan(daughters);
        const double dev = nd.QBON(IA, IZ, 1) - sn;
        if (tabulated) {
          ASSERT_NEAR(dev, 0.0, 1e-3) << "Z=" << Z << " A=" << A;
        } else {
          sum2 += dev * dev;
          ++formula;
        }
      }
  }
  ASSERT_GE(formula, 40);
  EXPECT_LT(std::sqrt(sum2 / formula), 0.6) << formula << " points";
}

// Along an isotope chain without measured masses the stored neutron separation energies stagger
// as the measured ones do: an even neutron number binds its last neutron more strongly than its
// odd neighbours, by 1.5 to 3 MeV.
TEST(SeparationEnergies, OddEvenStaggeringHasTheMeasuredSign) {
  const MassTable& t = experimental_mass_table();
  struct Chain {
    int Z, N;  // the compound nucleus; its window runs down 22 neutron numbers
  } chains[] = {{82, 127}, {64, 96}, {50, 81}, {40, 56}, {26, 36}};
  for (const Chain& c : chains) {
    auto msl = std::make_unique<MslTables>();
    MSLBND(float(c.Z), float(c.Z + c.N), 6, 22, *msl, no_measured_masses());
    int compared = 0;
    for (int IA = 2; IA <= 21; ++IA) {
      const int N = c.N + 1 - IA, A = c.Z + N;
      if (N % 2 != 0) continue;
      const double measured =
          measured_sn(t, c.Z, A) - 0.5 * (measured_sn(t, c.Z, A - 1) + measured_sn(t, c.Z, A + 1));
      if (std::isnan(measured)) continue;
      ASSERT_GT(measured, 0.0) << "Z=" << c.Z << " N=" << N;  // the reference itself
      const double stored =
          msl->BNDMSL(1, IA, 1) - 0.5 * (msl->BNDMSL(1, IA + 1, 1) + msl->BNDMSL(1, IA - 1, 1));
      EXPECT_GT(stored, 0.0) << "Z=" << c.Z << " N=" << N;
      ++compared;
    }
    EXPECT_GE(compared, 6) << "Z=" << c.Z;
  }
}

}  // namespace
}  // namespace velmo
