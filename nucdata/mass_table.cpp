#include "nucdata/mass_table.hpp"

#include <algorithm>

namespace velmo {

int find_nuclide(const MassTable& t, int Z, int A) {
  const int key = 999 * Z + A;
  // The start index assumes about 20 entries per element; the table generator checks that it
  // never passes the first entry of an element.
  const int start = std::max(1, 200 * (Z / 10) - 400);
  for (int i = start; i <= t.NMTAB(); ++i)
    if (t.MTKEY(i) == key) return i;
  return 0;
}

}  // namespace velmo
