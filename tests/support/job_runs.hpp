// Runs of a deck in the parallel mode, by one process or by the ranks of a job, with what they
// leave: rank 0's files and console, and every rank's exit status.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.hpp"
#include "event/cascad.hpp"
#include "execution/cluster.hpp"
#include "support/run_files.hpp"
#include "support/temp_dir.hpp"

namespace velmo::testing {

struct Outcome {
  std::map<std::string, std::string> files;  // rank 0's folder and console
  std::vector<int> status;                   // by rank
};

inline RunOptions parallel_options(const std::filesystem::path& dir, int threads) {
  RunOptions o;
  o.dir = dir;
  o.threads = threads;
  o.seed = 1;
  return o;
}

inline std::vector<int> same_status(int status, int ranks) {
  return std::vector<int>(static_cast<std::size_t>(ranks), status);
}

// The deck run by one process with one worker.
inline Outcome single(const std::string& deck, EventRoutine event = CASCAD) {
  TempDir dir;
  dir.write("velmo.dat", deck);
  std::ostringstream console;
  const int status = run_velmo(parallel_options(dir.path(), 1), console, nullptr, event);
  return {folder_files(dir.path(), console.str()), {status}};
}

// The example decks of the repository (folder name, deck text).
inline std::map<std::string, std::string> example_decks() {
  std::map<std::string, std::string> decks;
  const auto examples = std::filesystem::path(VELMO_TEST_DIR).parent_path() / "examples";
  for (const auto& e : std::filesystem::directory_iterator(examples)) {
    std::string deck = read_file(e.path() / "velmo.dat");
    if (!deck.empty()) decks[e.path().filename().string()] = std::move(deck);
  }
  return decks;
}

// Decks refused before the run begins, in the header, and in a later task group (after a task).
struct RefusedDeck {
  const char* what;
  std::string deck;
};
inline std::vector<RefusedDeck> refused_decks() {
  const std::string task = "1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n2000\n2 26. 56.\n";
  return {
      {"blank job name", "   \nTitle\n" + task + "50.0 1\n"},
      {"header", "hd\nTitle\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n-5\n2 26. 56.\n50.0\n"},
      {"second task", "t2\nTitle\n" + task + "50.0 1\n-3.0\n"},
  };
}

}  // namespace velmo::testing
