// A run context for one target and projectile, with the console and main output captured and the
// compound nucleus' separation energies set by hand, ready for the zone model: the fixture of the
// cascade's routines over the whole run context, for the tests of the program's layers.
#pragma once

#include "execution/context.hpp"
#include "support/cascade_fixture.hpp"

namespace velmo::testing {

struct ContextFixture : CascadeFixtureOf<RunContext> {
  using CascadeFixtureOf::CascadeFixtureOf;
};

}  // namespace velmo::testing
