// The residual nucleus of an interacting event: TREAT1 before the evaporation (mass, recoil
// velocity and excitation energy left by the cascade), TREAT2 after it (the residual-nuclide
// yield and the recoil energy of the final nucleus with its histogram).
#pragma once

namespace velmo {

struct CascadeContext;

// TREAT1 stops the run when the neutrons or the protons removed, plus 1, reach this.
inline constexpr int REMOVED_LIMIT = 22;

// Whether the cascade left a residual nucleus: it emitted no more neutrons and no more protons
// than the compound nucleus holds, and not all of its nucleons.  The zones' density does not count
// the nucleons it gives away, so on a light nucleus at high energy an event can break this; the
// event is then rejected (counted as NNORES and with the rejected events).
bool residual_left(const CascadeContext& ctx);

// Sets AMRES, VRX, VRY, VRZ and EXC from the cascade sums of the event.  It also starts the final
// nucleus at the residual one (AMFIN = AMRES, IREMN and IREMZ from the cascade emissions), which
// the evaporation then carries on; a run without evaporation finds the final nucleus there.
// Stops the run when more than 20 neutrons or protons have left, or when no residual is left (the
// event loop rejects such an event before).
void TREAT1(const CascadeContext& ctx);

// The stop of TREAT1 for n1 - 1 neutrons and n2 - 1 protons removed (alphas counted with theirs).
[[noreturn]] void stop_too_many_emitted(const CascadeContext& ctx, int n1, int n2);

// Calls LIBGEN, sets EREC and counts it in the recoil histogram.
void TREAT2(const CascadeContext& ctx);

}  // namespace velmo
