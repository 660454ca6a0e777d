// velmo --check: reads a deck as a run would, applies every refusal, and tells what it understood,
// without running an event.
#pragma once

#include <filesystem>
#include <ostream>

namespace velmo {

// Checks dir/velmo.dat, writing the account (or the refusal) to `out`.  Returns 0 when the deck
// is accepted, 1 when it is refused or cannot be read.
int check_deck(const std::filesystem::path& dir, std::ostream& out);

}  // namespace velmo
