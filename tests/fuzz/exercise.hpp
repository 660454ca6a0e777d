// What the fuzzer feeds with arbitrary bytes: the deck reader (and through it the record layer's
// formatted and list-directed input), the parser and writer of edit-descriptor lists, and a few
// events of a deck that the reader accepts.  Malformed input must end in a message, never in a
// crash, a hang or a read out of bounds.
#pragma once

#include <string>
#include <string_view>

namespace velmo::fuzz {

// How a deck's exercise ended.
struct Outcome {
  enum class End {
    Refused,   // the reader refused a record: message names the file, the line and the value
    Stopped,   // a routine stopped the run on a limit of the model: message is its reason
    Finished,  // every task group was read (up to the cap) and the events gave finite results
    Broken,    // none of the above: a value the events turned into infinity or NaN, or a refusal
               // without file and line
  };
  End end = End::Broken;
  std::string message;
  int tasks = 0;  // task groups read
};

// Task groups read of one deck at the most; the first's events are run, the first few prepared.
inline constexpr int MAX_TASKS = 16;

Outcome exercise_deck(std::string_view text);

// True for an outcome that is a clean end of the input.
bool ended_cleanly(const Outcome& o);

}  // namespace velmo::fuzz
