// The improved model's Fermi break-up: a light excited residual (A <= FERMI_MAX_A) breaks up at
// once into two to FERMI_MAX_FRAGMENTS fragments in their particle-stable states, each channel with
// the probability of Fermi's statistical model (E. Fermi, Prog. Theor. Phys. 5 (1950) 570; M.
// Epherre and E. Gradsztajn, J. Phys. (Paris) 28 (1967) 745; A. S. Botvina et al., Nucl. Phys. A
// 475 (1987) 663):
//
//   W ∝ (V/(2πħc)^3)^(n-1) (Π g_i)/G (Π m_i / Σ m_i)^(3/2) (2π)^(3(n-1)/2) / Γ(3(n-1)/2)
//       E_kin^((3n-5)/2),   E_kin = E* + M - Σ m_i,
//
// V = 4π R^3/3 with R = FERMI_R0 A^(1/3), g_i = 2J_i + 1, G the product of the factorials of the
// numbers of identical fragments; no Coulomb barrier.  The kinetic energies are uniform in the
// phase space of the channel (two fragments back to back).  Channels hold at most one fragment
// heavier than an alpha: the heaviest fragment is the final nucleus, the others are counted as
// the evaporation's particles (n, p, d, t, helium-3, alpha).
#pragma once

#include <span>
#include <vector>

#include "base/random.hpp"

namespace velmo {

inline constexpr int FERMI_MAX_A = 16;
inline constexpr int FERMI_MAX_FRAGMENTS = 4;
inline constexpr double FERMI_R0 = 1.3;  // fm: the break-up volume is that of the nucleus
// The most channels a nucleus may have: a break-up weighs them in a buffer of this size on the
// stack.  The table's largest is 241; prepare_fermi_tables refuses a table with more.
inline constexpr int FERMI_MAX_CHANNELS = 256;

// A row of data/fermi-fragments.dat: a particle-stable state of a nuclide (its ground state or
// an excited state below every particle threshold), its excitation energy and twice its spin.
struct FragmentState {
  int Z, A;
  double energy;  // MeV
  int two_j;
};
std::span<const FragmentState> fragment_states();

struct FermiFragment {
  int Z = 0, A = 0;
  double mass = 0;    // MeV: A u + the measured mass excess + the excitation energy
  double excess = 0;  // MeV: the mass excess + the excitation energy
  int g = 1;          // spin degeneracy 2J + 1
};

// A channel of a nucleus: its fragments (indices of FermiTables::fragments, ascending), its
// threshold Q = Σ m_i - M and the factor of E_kin^((3n-5)/2) in its weight, 1/MeV.
struct FermiChannel {
  int n = 0;
  int frag[FERMI_MAX_FRAGMENTS] = {};
  double q = 0;
  double factor = 0;
};

// The channels of every nucleus up to FERMI_MAX_A with a measured mass, prepared once per task
// (the workers only read them).
struct FermiTables {
  bool on = false;
  std::vector<FermiFragment> fragments;
  std::vector<FermiChannel> channels;  // by nucleus, each nucleus's channels together
  struct Nucleus {
    int first = 0, count = 0;
    bool known = false;  // a measured mass: the break-up can run
    bool bound = false;  // its ground state is a fragment (stable against particle emission)
    double excess = 0;
  };
  Nucleus nuclei[FERMI_MAX_A + 1][FERMI_MAX_A + 1] = {};  // by Z, A

  const Nucleus& nucleus(int Z, int A) const { return nuclei[Z][A]; }
  bool covers(int Z, int A) const {
    return A >= 2 && A <= FERMI_MAX_A && Z >= 0 && Z <= A && nuclei[Z][A].known;
  }
};

// Fills the fragments and the channels (with `on` set); std::logic_error when a nucleus has more
// than FERMI_MAX_CHANNELS channels.
void prepare_fermi_tables(FermiTables& t);

// One break-up, in the rest frame of the nucleus: the fragments and their momenta (MeV/c).
struct BreakUp {
  int Z = 0, A = 0;  // the nucleus that broke up
  double exc = 0;    // its excitation energy, MeV
  int n = 0;         // fragments; 0: no channel open, the nucleus stays
  int frag[FERMI_MAX_FRAGMENTS] = {};
  double p[FERMI_MAX_FRAGMENTS][3] = {};
  double ekin = 0;  // their kinetic energy, MeV
};

// The break-up of nucleus (Z, A) (covered by the tables) at excitation `exc` MeV.
void fermi_break_up(const FermiTables& t, int Z, int A, double exc, Rng& rng, BreakUp& out);

}  // namespace velmo
