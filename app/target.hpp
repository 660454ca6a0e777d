// A target given on the command line (--target): a natural element ("Fe-nat"), one isotope
// ("Fe-56") or a mixture of isotopes with their fractions ("Fe-54:0.0585,Fe-56:0.9415").  It
// takes the place of the deck's ZT and AT; every task of the deck runs once per isotope.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/mixture.hpp"

namespace velmo {

// Parses the text of --target.  Empty, with `why` set to what is wrong and what is allowed, when
// it cannot be used.
std::optional<Mixture> parse_target(std::string_view text, std::string& why);

// The composition as the console and the .ful file tell it before the first task: the isotopes
// run with their fractions, and those left out with their weight.
std::string mixture_account(const Mixture& m);

// What --target accepts, for messages and the usage.
std::string target_forms();

}  // namespace velmo
