// The summary of a task: normalises the tallies of its events into cross-sections and writes
// them on the main output (.ful), the short summary (.sho), the multiplicity file (.mlt), the
// alpha-production file (.alp), and, through the writers it calls, the spectra tables, the
// residual-nuclide library and the recoil file.
#pragma once

namespace velmo {

struct CrossSections;
struct TaskReport;
struct RunParams;

// The normalisation of every output of the task, settled before any of them uses it; the choice
// carries over to later tasks.  Below 14 MeV BARASH gives way to CHATTERJEE (not for alphas,
// whose BARASH column holds their own value), above 50 MeV the reverse.
void settle_normalisation(RunParams& p);

// The cross-sections of a task, computed once after its events and before any writer: the four
// nonelastic values, the displacement and the production cross-sections.  The notices of BARASH
// and of the Chatterjee formula reach the console and the .sho file as they arise; their lines of
// the .ful file are kept in x.ful_notes for the summary to print in their place.
void task_cross_sections(const TaskReport& ctx, CrossSections& x);

// Writes the summary of a task from its tallies and ctx.xs (task_cross_sections), under the
// normalisation settled for it.  A task without interacting events (or without events) prints
// zeros.
void SUMMARY(const TaskReport& ctx);

// The Chatterjee nonelastic cross-section (mb) of projectile IPROJ at T0 (MeV) on (ZT, AT); 0 for
// an alpha.  Used up to 50 MeV.  The proton formula turns negative below the Coulomb barrier; the
// summary then takes 0.
float chatterjee(int IPROJ, float ZT, float AT, float T0);

}  // namespace velmo
