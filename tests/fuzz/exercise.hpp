// What the fuzzer feeds with arbitrary bytes: the deck reader (and through it the record layer's
// formatted and list-directed input), the parser and writer of edit-descriptor lists, and a few
// events of a deck that the reader accepts.  Malformed input must end in a message, never in a
// crash, a hang or a read out of bounds.
#pragma once

#include <string_view>

namespace velmo::fuzz {

void exercise_deck(std::string_view text);

}  // namespace velmo::fuzz
