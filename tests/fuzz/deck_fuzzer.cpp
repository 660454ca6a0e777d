// libFuzzer entry: arbitrary bytes as the deck velmo.dat.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/exercise.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velmo::fuzz::exercise_deck(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
