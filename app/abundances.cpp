#include "app/abundances.hpp"

namespace velmo {

// The table itself, natural_isotopes(), is generated at build time from
// data/natural-abundances.dat (cmake/tables.cmake).

std::span<const NaturalIsotope> natural_isotopes(int Z) {
  const std::span<const NaturalIsotope> table = natural_isotopes();
  std::size_t first = 0;
  while (first < table.size() && table[first].Z != Z) ++first;
  std::size_t last = first;
  while (last < table.size() && table[last].Z == Z) ++last;
  return table.subspan(first, last - first);
}

}  // namespace velmo
