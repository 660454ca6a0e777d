// LIBGEN: the residual-nuclide yield table YRES.
#pragma once

namespace velmo {

struct RunContext;

// Adds the final nucleus of the event (from IREMN, IREMZ) to YRES when ILIB = 1; a nuclide beyond
// Z 100 or A 250 stops the run.
void LIBGEN(RunContext& ctx);

}  // namespace velmo
