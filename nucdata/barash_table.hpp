// The nonelastic cross-section table of the Barashenkov systematics, embedded at build time from
// data/nonelastic-barashenkov.dat: EBAR(i) energies (MeV) and SBARN(i, k), SBARP(i, k) neutron and
// proton cross-sections (mb) on the targets k = 1..12 of ABAR.
#pragma once

#include "base/tables.hpp"

namespace velmo {

inline constexpr int NEBAR = 46;
inline constexpr int NABAR = 12;

extern const Table1<float, 1, NEBAR> EBAR;
extern const Table2<float, 1, NEBAR, 1, NABAR> SBARN;
extern const Table2<float, 1, NEBAR, 1, NABAR> SBARP;

}  // namespace velmo
