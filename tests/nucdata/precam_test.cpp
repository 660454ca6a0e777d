#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "base/errors.hpp"
#include "nucdata/mass_table.hpp"
#include "nucdata/precam.hpp"
#include "nucdata/separation_energies.hpp"

namespace velmo {
namespace {

struct Cameron {
  std::ostringstream text;
  Printer iout{&text};
  std::unique_ptr<NucData> nd = std::make_unique<NucData>();

  void run(int iproj, float zt, float at) {
    RunParams p;
    p.IPROJ = iproj;
    p.ZT = zt;
    p.AT = at;
    PRECAM(p, *nd, iout);
  }
};

TEST(CameronTable, CompoundNucleusLimitsAndGridSize) {
  const char* neutron_limit =
      " ERROR IN PRECAM: PERMISSIBLE AMOUNT IS EXCEEDED FOR:\n"
      "        131 >   130\n"
      " NEUTRONS IN TARGET NUCLEUS. ADD NEW CAMN AND CAMP DATA (SEE\n"
      " CORRESPONDING BLOCK DATA) AND CHANGE DIMENSION OF THESE \n"
      " ARRAYS IN ALL CODE AND MAXN AND MAXP VALUES IN PRECAM (!)\n";
  const char* proton_limit =
      " ERROR IN PRECAM: PERMISSIBLE AMOUNT IS EXCEEDED FOR:\n"
      "        131 >   130\n"
      " PROTONS IN TARGET NUCLEUS. ADD NEW CAMN AND CAMP DATA (SEE\n"
      " CORRESPONDING BLOCK DATA) AND CHANGE DIMENSION OF THESE \n"
      " ARRAYS IN ALL CODE AND MAXN AND MAXP VALUES IN PRECAM  (!)\n";
  const char* too_small =
      "\n"
      " ****** SUBROUTINE PRECAM *******\n"
      "  TOO SMALL NUMBER OF CASCADES WILL BE SIMULATED      6 AND     5\n"
      "\n"
      " CALL AUTHORS OF VELMO  (AND LOOK IN THEIR EYES).\n"
      "\n"
      "\n";
  struct Case {
    const char* what;
    int iproj;
    float zt, at;
    int innucl, iznucl;
    const char* stop;  // message of a refused nucleus, or nullptr
  } cases[] = {
      {"129 target neutrons + n", 1, 82, 211, 130, 82, nullptr},
      {"130 target neutrons + n", 1, 82, 212, 131, 82, neutron_limit},
      {"130 target protons + p", 2, 130, 250, 120, 131, proton_limit},
      {"8 protons, 8 neutrons", 1, 8, 15, 8, 8, nullptr},
      {"7 protons", 2, 6, 14, 8, 7, too_small},
      {"alpha adds two of each", 3, 26, 56, 32, 28, nullptr},
      {"unknown projectile adds nothing", 0, 26, 56, 30, 26, nullptr},
      {"non-integral target mass", 1, 26, 55.85f, 30, 26, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cameron t;
    if (c.stop) {
      EXPECT_THROW(t.run(c.iproj, c.zt, c.at), RunStop);
      EXPECT_EQ(t.text.str(), c.stop);
    } else {
      t.run(c.iproj, c.zt, c.at);
      EXPECT_EQ(t.text.str(), "");
      EXPECT_EQ(t.nd->NA, c.innucl - 2);
      EXPECT_EQ(t.nd->NZ, c.iznucl - 2);
    }
    EXPECT_EQ(t.nd->INNUCL, c.innucl);
    EXPECT_EQ(t.nd->IZNUCL, c.iznucl);
  }
}

TEST(CameronTable, SeparationEnergiesAreMassExcessDifferences) {
  const float mass[6] = {8.0717125f, 7.289205f, 13.13624f, 14.95033f, 14.931672f, 2.424978f};
  const int dN[6] = {1, 0, 1, 2, 1, 2}, dZ[6] = {0, 1, 1, 1, 2, 2};
  Cameron t;
  t.run(1, 26, 56);
  const NucData& nd = *t.nd;
  for (int K = 1; K <= 6; ++K) {
    EXPECT_NEAR(particle_mass_excess(K), mass[K - 1], 2e-5) << "K=" << K;
    for (auto [IA, IZ] : {std::pair{1, 1}, std::pair{nd.NA, nd.NZ}})
      EXPECT_EQ(nd.QBON(IA, IZ, K),
                particle_mass_excess(K) + nd.ATO(IA + dN[K - 1], IZ + dZ[K - 1]) - nd.ATO(IA, IZ))
          << "K=" << K << " IA=" << IA << " IZ=" << IZ;
  }
}

// The Cameron formula against measured masses over the whole grid of n + 208Pb (the formula's
// mass excesses are on the oxygen-16 scale, so its separation energies lie about 0.3 MeV per
// removed nucleon below the measured ones).  A wrong term, coefficient or correction entry, or
// a flipped grid index, shows up far beyond these bounds.
TEST(CameronTable, FollowsMeasuredSeparationEnergies) {
  Cameron t;
  t.run(1, 82, 208);
  const NucData& nd = *t.nd;
  const MassTable& mt = experimental_mass_table();
  auto M = [&](int Z, int A, float& m) {
    const int i = find_nuclide(mt, Z, A);
    if (i) m = mt.MTEXC(i);
    return i != 0;
  };
  struct Particle {
    int K, dZ, dA;
    float m, bias, max_dev;
  } particles[] = {{1, 0, 1, 8.071318f, -0.30f, 3.5f},
                   {2, 1, 1, 7.288971f, -0.29f, 3.5f},
                   {6, 2, 4, 2.424916f, -1.18f, 5.5f}};
  for (const Particle& q : particles) {
    double sum = 0, worst = 0;
    int n = 0;
    for (int IZ = 1; IZ <= nd.NZ; ++IZ)
      for (int IA = 1; IA <= nd.NA; ++IA) {
        const int Z = 83 - IZ, A = Z + 128 - IA;
        float mp, md;
        if (A < 40 || !M(Z, A, mp) || !M(Z - q.dZ, A - q.dA, md)) continue;
        const double dev = nd.QBON(IA, IZ, q.K) - (md + q.m - mp);
        sum += dev;
        worst = std::max(worst, std::fabs(dev - q.bias));
        ++n;
      }
    SCOPED_TRACE(q.K);
    ASSERT_GT(n, 1000);
    EXPECT_NEAR(sum / n, q.bias, 0.15);
    EXPECT_LT(worst, q.max_dev);
  }
}

// p + C-12: the specified model refuses its grid; the improved one takes it, with the separation
// energies of the light nuclei from their measured masses (AME2020): for N-13 the proton 1.9435,
// the neutron 20.0638, the alpha 9.4962, the triton 25.3029 and the helium-3 21.6363 MeV (the
// mass formula's window gives the first three from measured masses too, the Cameron table the
// last two), and for C-12 the alpha 7.3666 MeV.
TEST(CameronTable, TheImprovedModelTakesCarbonWithMeasuredSeparationEnergies) {
  RunParams p;
  p.IPROJ = 2;
  p.ZT = 6;
  p.AT = 12;
  std::ostringstream text;
  Printer iout{&text};
  auto nd = std::make_unique<NucData>();
  EXPECT_THROW(prepare_separation_energies(p, *nd, iout), RunStop);
  EXPECT_NE(text.str().find("TOO SMALL NUMBER OF CASCADES WILL BE SIMULATED      4 AND     5"),
            std::string::npos)
      << text.str();
  text.str("");
  prepare_separation_energies(p, *nd, iout, PhysicsModel::improved_model());
  EXPECT_EQ(text.str(), "");
  EXPECT_EQ(nd->NA, 4);
  EXPECT_EQ(nd->NZ, 5);
  EXPECT_NEAR(nd->QBON(1, 1, 2), 1.9435, 0.002);
  EXPECT_NEAR(nd->QBON(1, 1, 1), 20.0638, 0.002);
  EXPECT_NEAR(nd->QBON(1, 1, 6), 9.4962, 0.002);
  EXPECT_NEAR(nd->QBON(1, 1, 4), 25.3029, 0.002);
  EXPECT_NEAR(nd->QBON(1, 1, 5), 21.6363, 0.002);
  EXPECT_NEAR(nd->QBON(1, 2, 6), 7.3666, 0.002);  // C-12: one proton less
}

}  // namespace
}  // namespace velmo
