// Every deck the fuzzer has kept (the inputs that once crashed or hung the program, and the seed
// decks) goes through the same exercise on every test run and must end cleanly: refused with a
// message naming velmo.dat and the line, stopped with a reason, or read to its end with finite
// results.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/exercise.hpp"

namespace velmo {
namespace {

TEST(FuzzCorpus, EveryKeptDeckEndsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(VELMO_TEST_DIR) / "fuzz" / "corpus";
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    SCOPED_TRACE(entry.path().filename().string());
    const fuzz::Outcome o = fuzz::exercise_deck(ss.str());
    EXPECT_TRUE(fuzz::ended_cleanly(o)) << static_cast<int>(o.end) << ": " << o.message;
    ++n;
  }
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace velmo
