// The targets and incident energies the model computes, stated once for the deck's refusals,
// --check and the README: a compound nucleus inside the Cameron tables of PRECAM, a target inside
// the nonelastic systematics (Barashenkov's for nucleons, the light-ion formula for alphas), with
// the residual-nuclide library a compound nucleus inside its yield table, and T0 from T0MIN to
// T0MAX.
#pragma once

#include <string>

#include "app/deck.hpp"

namespace velmo {

// The whole range in words, for messages: "the model's range: ...".
std::string model_range();

// Empty when the model covers the target of `p` (with its projectile and the library asked for),
// otherwise what lies outside, for the refusal: "the compound nucleus of ... holds 7 protons".
std::string target_outside_model(const RunParams& p);

}  // namespace velmo
