// The command line `velmo [OPTIONS] [DIR]`.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/options.hpp"

namespace velmo {

// Exit status of a command line that cannot be used.
inline constexpr int EXIT_USAGE = 64;

// The model named by --model ("specified" or "improved").  For the improved model, `parts` (the
// developers' variable VELMO_IMPROVED, null when unset) chooses its components: a comma-separated
// list of names, each switching its component on (then only the named ones are used) or, after a
// minus, off.  Empty, with the reason in `why`, for a name that is not a model or a component.
std::optional<PhysicsModel> physics_model(const std::string& name, const char* parts,
                                          std::string& why);

// Fills `options` from the command line.  Returns an exit status when the program should end at
// once: 0 after --help or --version (written to `out`; EXIT_OUTPUT_FAILED, with a message on
// `err`, when `out` cannot take it), EXIT_USAGE after a wrong command line (the message on
// `err`); empty when the run should go ahead.  The folder DIR must exist.
std::optional<int> parse_command_line(int argc, const char* const* argv, RunOptions& options,
                                      std::ostream& out, std::ostream& err);

}  // namespace velmo
