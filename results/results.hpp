// The cross-sections of a task that the summary computes and keeps until the next task: the
// nonelastic and displacement cross-sections under the four normalisations and the production
// table.
#pragma once

#include <string>

#include "base/tables.hpp"

namespace velmo {

// Production rows, in the order of the tables.
enum ProductionRow { PROD_N = 1, PROD_P, PROD_ALPHA, PROD_D, PROD_T, PROD_HE3 };

struct CrossSections {
  // Columns k: 1 BARASH, 2 GEOMETRY, 3 OPTIC, 4 CHATTERJEE; barn.
  Table1<float, 1, 4> CSNON;       // nonelastic
  Table1<float, 1, 4> CSDNON;      // displacement (displaced atoms times barn)
  Table2<float, 1, 6, 1, 4> PROD;  // production PROD(row, k)
  // With INFDM = 1, the non-equilibrium triton and helium-3 production by column, which the PROD
  // rows include, and the two rows' column 1 without it.
  Table1<float, 1, 4> NEQT, NEQH;
  float PRODT_EQ = 0, PRODH_EQ = 0;
  std::string ful_notes;  // the notices of their computation for the .ful file
};

}  // namespace velmo
