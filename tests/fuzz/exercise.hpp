// What the fuzzer feeds with arbitrary bytes: the deck reader (and through it the record layer's
// formatted and list-directed input), the parser and writer of edit-descriptor lists, and the
// first tasks of a deck that the reader accepts, each run whole with a few events through every
// writer: the summary's text files and JOBNAM.json, which must parse and give back the deck's
// bytes however the run ends.  Malformed input must end in a message, never in a crash, a hang
// or a read out of bounds.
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
    Broken,    // none of the above: a value the events turned into infinity or NaN, a refusal
               // without file and line, or a JSON document that does not parse or loses bytes
  };
  End end = End::Broken;
  std::string message;
  int tasks = 0;  // task groups read
};

// Task groups read of one deck at the most; the first RUN_TASKS are run whole, with
// EVENTS_PER_TASK events at the most.
inline constexpr int MAX_TASKS = 16;
inline constexpr int RUN_TASKS = 3;
inline constexpr int EVENTS_PER_TASK = 3;

Outcome exercise_deck(std::string_view text);

// True for an outcome that is a clean end of the input.
bool ended_cleanly(const Outcome& o);

}  // namespace velmo::fuzz
