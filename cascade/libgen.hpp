// LIBGEN: the residual-nuclide yield table YRES.
#pragma once

namespace velmo {

struct CascadeContext;
struct RunParams;

// The indices of YRES, mass number iaa and charge izz, of the final nucleus of an event from its
// IREMN and IREMZ (the neutrons and protons removed from the compound nucleus, each plus 1), and
// whether the table holds them.
struct YieldIndex {
  int iaa = 0, izz = 0;
  bool in_table() const;
};
YieldIndex yield_index(const RunParams& p, int IREMN, int IREMZ);

// Adds the final nucleus of the event (from IREMN, IREMZ) to YRES when ILIB = 1; a nuclide beyond
// the table (an index above Z 100 or A 250) writes its message on the library, short, main output
// and console and stops the run.
void LIBGEN(const CascadeContext& ctx);

}  // namespace velmo
