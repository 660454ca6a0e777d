// Writers of the residual-nuclide library (LIBOUT), the selected-reaction cross-sections (SELOUT)
// and the shares of precompound neutrons and protons (MULOUT), called by the summary of a task.
#pragma once

#include "base/tables.hpp"
#include "base/tally.hpp"

namespace velmo {

struct TaskReport;

// The four nonelastic cross-sections of a task, barn (1 BARASH, 2 GEOMETRY, 3 OPTIC, 4 CHATTERJEE).
using NonelasticSet = Table1<float, 1, 4>;

// Residual-nuclide production cross-sections on the library file (unit 12).  N is the number of
// interacting events.
void LIBOUT(const TaskReport& ctx, const NonelasticSet& CS, Count N);
// Cross-sections of the selected reactions on the main output, then on the second unit.
void SELOUT(const TaskReport& ctx, const NonelasticSet& CS, Count N);
// Shares (%) of precompound neutrons and protons among all emitted ones, on the second unit, then
// on the main output.  With no emitted particle of a kind its shares are 0.
void MULOUT(const TaskReport& ctx);

}  // namespace velmo
