// The experimental mass table: atomic mass excesses (MeV) of measured nuclides, keyed by
// 999 Z + A, embedded in the program at build time from data/mass-excess.dat.
#pragma once

#include <span>

namespace velmo {

struct MassTable {
  std::span<const int> key;       // MTKEY, ascending after the three leading pion rows
  std::span<const float> excess;  // MTEXC, MeV

  int NMTAB() const { return static_cast<int>(key.size()); }
  // 1-based, as the lookup rule counts entries.
  int MTKEY(int i) const { return key[static_cast<std::size_t>(i - 1)]; }
  float MTEXC(int i) const { return excess[static_cast<std::size_t>(i - 1)]; }
};

// The embedded table.
const MassTable& experimental_mass_table();

// The lookup rule of the mass-formula step: key 999 Z + A, the search starting at entry
// max(1, 200 (Z div 10) - 400) and running forward to the last entry; the first entry with an
// equal key is the hit.  Returns its 1-based index, or 0 when the nuclide is not in the table.
int find_nuclide(const MassTable& t, int Z, int A);

}  // namespace velmo
