// Particle numberings, rest masses, names and the constants shared by the physics.
//
// Numbering S (projectile, secondary tallies, per-particle files): 1 neutron, 2 proton, 3 alpha.
// Numbering C (cascade particles and partners): 1 neutron, 2 proton, 3 alpha, 4 mass-3 cluster,
//   5 deuteron.
// Numbering E (evaporation channels, third index of QBON): 1 neutron, 2 proton, 3 deuteron,
//   4 triton, 5 helium-3, 6 alpha.
#pragma once

#include <string_view>

namespace velmo {

namespace constants {
inline constexpr float AMU = 931.5016f;            // residual rest masses AMASS
inline constexpr float CLUSTER_UNIT = 931.5f;      // cluster masses 1863, 2794.5, 3726
inline constexpr float NUCLEON_MASS = 938.92633f;  // average nucleon mass of the cascade
inline constexpr float TWO_NUCLEON_MASS = 1877.8527f;
inline constexpr float TWO_ALPHA_MASS = 7452.0f;
// pi, and 2 pi, as the program writes them (6 decimals): every angle and azimuth.
inline constexpr float TWOPI = 6.283185f;
inline constexpr float PI = 3.141593f;
// The alpha-cluster angular law samples its angle with pi written to 7 decimals (a float one unit
// in the last place below PI); kept, so that the law draws the angles it always drew.
inline constexpr float ALPHA_LAW_PI = 3.1415925f;
// pi/100: the geometric cross-section pi r^2 in barn for r in fm (1 fm^2 = 0.01 b).
inline constexpr float PI_FM2_IN_BARN = 0.031415924f;
inline constexpr float HBARC = 197.4f;          // MeV fm
inline constexpr float XS_MASS_UNIT = 930.63f;  // elementary cross-sections
inline constexpr float XS_ALPHA_MASS = 3722.52f;
inline constexpr float XS_TWO_ALPHA_MASS = 7445.04f;
}  // namespace constants

// Rest mass of a cascade particle type (numbering C); 939.5731 for type 1 and any unknown type.
constexpr float rest_mass_c(int type) {
  switch (type) {
    case 2: return 938.2796f;
    case 3: return 3726.0f;
    case 4: return 2794.5f;
    case 5: return 1863.0f;
    default: return 939.5731f;
  }
}

// Numbering S: charge, mass number, names.
constexpr int charge_s(int k) { return k == 1 ? 0 : k == 2 ? 1 : 2; }
constexpr int mass_number_s(int k) { return k == 3 ? 4 : 1; }
constexpr std::string_view name_s(int k) {
  constexpr std::string_view n[] = {" NEUTRON", "  PROTON", "   ALPHA"};
  return n[k - 1];
}
constexpr std::string_view short_name_s(int k) {
  constexpr std::string_view n[] = {"NEUTRON ", "PROTON  ", "  ALPHA "};
  return n[k - 1];
}
constexpr char letter_s(int k) { return "NPA"[k - 1]; }

// Numbering E: charge and mass number carried away, mass, name.
constexpr int charge_e(int k) {
  constexpr int z[] = {0, 1, 1, 1, 2, 2};
  return z[k - 1];
}
constexpr int mass_number_e(int k) {
  constexpr int a[] = {1, 1, 2, 3, 3, 4};
  return a[k - 1];
}
constexpr float mass_e(int k) {
  constexpr float m[] = {939.5731f, 938.2796f, 1863.0f, 2794.5f, 2794.5f, 3726.0f};
  return m[k - 1];
}
constexpr std::string_view name_e(int k) {
  constexpr std::string_view n[] = {" NEUTRON", "  PROTON", "DEUTERON",
                                    "  TRITON", "    HE-3", "   ALPHA"};
  return n[k - 1];
}

// Maps between the numberings.
constexpr int s_to_e(int k) { return k == 3 ? 6 : k; }
// 0 for deuterons, tritons and helium-3, which have no tally of numbering S.
constexpr int e_to_s(int k) { return k == 1 ? 1 : k == 2 ? 2 : k == 6 ? 3 : 0; }

// Names of the nonelastic normalisations, by ICSNON (1..4).
constexpr std::string_view csnon_name(int i) {
  constexpr std::string_view n[] = {" BARASH ", "GEOMETRY", " OPTIC  ", "CHAT-JEE"};
  return n[i - 1];
}
constexpr std::string_view csnon_code(int i) {
  constexpr std::string_view n[] = {"B       ", "G       ", "O       ", "C       "};
  return n[i - 1];
}
// Multiplicity labels (1 neutrons, 2 protons).
constexpr std::string_view multiplicity_label(int i) {
  constexpr std::string_view n[] = {"NEUTRONS", " PROTONS"};
  return n[i - 1];
}

}  // namespace velmo
