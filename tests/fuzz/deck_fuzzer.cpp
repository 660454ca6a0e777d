// libFuzzer entry: arbitrary bytes as the deck velmo.dat.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/exercise.hpp"

// Runs each fuzzer input as a deck through exercise_deck, and aborts with the outcome's message
// whenever ended_cleanly rejects it, so that libFuzzer reports that input as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto o =
      velmo::fuzz::exercise_deck(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!velmo::fuzz::ended_cleanly(o)) {
    std::fprintf(stderr, "not a clean end: %s\n", o.message.c_str());
    std::abort();
  }
  return 0;
}
