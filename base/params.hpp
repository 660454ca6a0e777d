// The parameters of a run as the deck gives them (records 1 to 7 and the task groups), with the
// bounds of its values and the settings that have no record.  Filled by the deck reader; read by
// every layer above.
#pragma once

#include <string>

#include "base/tables.hpp"

namespace velmo {

inline constexpr int MAXSEL = 100;      // entries of a selection list
inline constexpr int MAXSELVAL = 1000;  // magnitude of the numbers of a selection entry
// Bounds of the deck's reals, each so that no result overflows.
// The highest incident energy in MeV: the top of the nonelastic cross-section table.
inline constexpr float T0MAX = 10000.0f;
// The lowest, 1 keV: the spectra's energy bins are (T0 + binding energy) / 20 in single
// precision, and a smaller T0 can vanish beside a binding energy and leave them 0 MeV wide.
inline constexpr float T0MIN = 0.001f;
// The level-density divisor D of a = A/D: below 2 the level densities exp(2 sqrt(aU)) of the
// heaviest nuclei overflow at the highest excitation energy (1000 MeV); the summary prints D in
// a field of four columns (99.9 at the most).
inline constexpr float ALDDIV_MIN = 2.0f, ALDDIV_MAX = 99.0f;
// The optical-model nonelastic cross-section in barn: every result is proportional to it;
// 10000 b lies far above any nuclear cross-section and keeps every result finite.
inline constexpr float CSOPTIC_MAX = 10000.0f;
// The energy windows of the angular distributions, MeV: the bounds from 0 to T0MAX, and a window
// that holds energies at least WINDOW_MIN_WIDTH wide (its distribution is per MeV of the width).
inline constexpr float WINDOW_MIN_WIDTH = 0.001f;

// The physics of a run: the specified model, or the improved model with the components in use
// (each can be switched off on its own, to measure what it brings).
enum class ModelPart : unsigned {
  exit_barrier = 1u << 0,   // Coulomb transmission of charged particles leaving the cascade
  entry_barrier = 1u << 1,  // the Coulomb barrier of a charged projectile at the entrance
  level_density = 1u << 2,  // level densities with pairing and shell effects
  gamma = 1u << 3,          // gamma emission competing with the particles (with level_density)
  coalescence = 1u << 4,    // d, t, helium-3 and alphas formed by nucleons leaving the cascade
  fermi_breakup = 1u << 5,  // Fermi break-up of light excited residuals in place of evaporation
  nucleon_wells = 1u << 6,  // neutrons and protons each in a well of their own separation energy
  light_inverse = 1u << 7,  // the evaporation's smooth inverse cross-sections for light targets too
  smooth_widths = 1u << 8,  // the evaporation's widths interpolated in the available energy
  nucleon_number = 1u << 9,  // the zones' density holds the target's A nucleons
  exciton = 1u << 10,  // pre-equilibrium nucleon emission of the exciton model after the cascade
  escape_levels = 1u << 11,  // the surface level of an escape: its separation energy from the
                             // nucleus it leaves, not from the compound nucleus
  well_recoil = 1u << 12,    // a turn at a zone boundary pays the nucleus's recoil
};
struct ModelPartName {
  ModelPart part;
  const char* name;
};
inline constexpr ModelPartName MODEL_PARTS[] = {{ModelPart::exit_barrier, "exit_barrier"},
                                                {ModelPart::entry_barrier, "entry_barrier"},
                                                {ModelPart::level_density, "level_density"},
                                                {ModelPart::gamma, "gamma"},
                                                {ModelPart::coalescence, "coalescence"},
                                                {ModelPart::fermi_breakup, "fermi_breakup"},
                                                {ModelPart::nucleon_wells, "nucleon_wells"},
                                                {ModelPart::light_inverse, "light_inverse"},
                                                {ModelPart::smooth_widths, "smooth_widths"},
                                                {ModelPart::nucleon_number, "nucleon_number"},
                                                {ModelPart::exciton, "exciton"},
                                                {ModelPart::escape_levels, "escape_levels"},
                                                {ModelPart::well_recoil, "well_recoil"}};
// Every component, as MODEL_PARTS names them.
inline constexpr unsigned ALL_MODEL_PARTS = [] {
  unsigned all = 0;
  for (const ModelPartName& p : MODEL_PARTS) all |= static_cast<unsigned>(p.part);
  return all;
}();
// The components of the improved model as it runs, each named here once its measurement is in
// docs/physics.md: those that bring its results closer to measurement (the Fermi break-up: the
// C-11 of p + C, and the light residuals broken up), and the smooth widths, which free the
// results from the 0.5 MeV grid of the tables.  The gamma emission did not (it can be switched on,
// to measure it again); a new component stays out of this list until it is measured.
inline constexpr unsigned DEFAULT_MODEL_PARTS = [] {
  unsigned on = 0;
  for (ModelPart p : {ModelPart::exit_barrier, ModelPart::entry_barrier, ModelPart::level_density,
                      ModelPart::coalescence, ModelPart::fermi_breakup, ModelPart::nucleon_wells,
                      ModelPart::light_inverse, ModelPart::smooth_widths, ModelPart::nucleon_number,
                      ModelPart::exciton, ModelPart::escape_levels, ModelPart::well_recoil})
    on |= static_cast<unsigned>(p);
  return on;
}();

struct PhysicsModel {
  bool improved = false;
  unsigned parts = 0;  // ModelPart bits in use (improved model only)

  static PhysicsModel improved_model(unsigned parts = DEFAULT_MODEL_PARTS) {
    return {true, parts & ALL_MODEL_PARTS};
  }
  bool uses(ModelPart part) const { return improved && (parts & static_cast<unsigned>(part)) != 0; }
};

// Settings with no deck record, stored while the header is read.
struct FixedSettings {
  int IOUT = 8;
  int IOUT2 = 1;
  float BONNE = 0.01f;
  int IMOM = 1;
  int IBOND = 3;
  float PARALP = 1.0f;
  float PARPRO = 1.0f;
  int NANGDD = 9;
  int NWIN = 5;
  PhysicsModel model;  // from the command line; the header keeps it
};

struct RunParams {
  // Record 1 and 2.
  std::string JOBNAM;  // eight columns, blank-padded
  std::string TITLE;   // 72 columns
  // Record 3.
  int IREAC = 0, ICSNON = 0, IPROGR = 0, ICOUL = 0, INFDEN = 0, ISEL = 0;
  int INFDM = 0, ILIB = 0;
  // Selection lists.
  int NSEL = 0;
  Table1<int, 1, MAXSEL> NSELN, NSELP, NSELA;
  Table1<float, 1, MAXSEL> ZSEL, ASEL;
  // Angular requests by secondary type k = 1..3 (numbering S).
  Table2<float, 1, 9, 1, 3> ANGDD;
  Table2<float, 1, 5, 1, 3> THLO, THHI;
  Table1<int, 0, 3> ISTORE;
  // Record 5.
  float RALPHA = 0, RALPHA0 = 0;  // RALPHA0: the deck value, restored at every task
  float ALDDIV = 0, XPARAM = 0, PPICK = 0;
  int KZALF = 0, KZONESC = 0;
  // Record 6.
  int KHIST = 0, KHIST0 = 0;
  // Record 7.
  int IPROJ = 0;
  float ZT = 0, AT = 0;
  // Task group.
  float T0 = 0;
  int IOPTIC = 0;
  float CSOPTIC = 0;
  int NEXTT0 = 0;
};

}  // namespace velmo
