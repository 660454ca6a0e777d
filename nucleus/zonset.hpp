// ZONSET: builds the zoned target of a task from the deck and the separation energies of the
// compound nucleus, prints the zone table, and sets the task's grids and cut-off energies.
#pragma once

#include "nucleus/task_setup.hpp"

namespace velmo {

// KZONESC: the deck's zone scheme; 0 is replaced by 1, anything but 1 or 2 stops the run.
void ZONSET(const TaskSetup& ctx, int& KZONESC);

}  // namespace velmo
