// The targets and incident energies each physics model computes, stated once for the deck's
// refusals, --check and the README: a compound nucleus inside the Cameron tables of PRECAM (down
// to carbon in the improved model), a target inside
// the nonelastic systematics (Barashenkov's for nucleons, the light-ion formula for alphas), with
// the residual-nuclide library a compound nucleus inside its yield table, and T0 from T0MIN to
// T0MAX.
#pragma once

#include <string>

#include "app/deck.hpp"

namespace velmo {

// The whole range of a physics model in words, for messages: "the model's range: ..." (the
// specified model), "the improved model's range: ..." (which reaches down to carbon).
std::string model_range(const PhysicsModel& model = {});

// Empty when the model covers the target of `p` (with its projectile and the library asked for),
// otherwise what lies outside, for the refusal: "the compound nucleus of ... holds 7 protons".
std::string target_outside_model(const RunParams& p, const PhysicsModel& model = {});

// When one physics model accepts the target of `p` and the other refuses it, which does which
// (for --check); empty when both accept it or both refuse it.
std::string models_of_target(const RunParams& p);

}  // namespace velmo
