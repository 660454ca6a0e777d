// The options of a run, as given on the command line; the driver takes them as they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace velmo {

// The period of the run's uniform random stream: its states are 1 .. 2^31 - 2.
inline constexpr std::int64_t RNG_PERIOD = 2147483646;

// The most worker threads a run takes (--threads).  It is the number of processors the system's
// affinity mask can name (CPU_SETSIZE), so a process is never given more cores than that; a
// worker beyond the cores adds only memory (its copy of the task's data and tallies, and a thread
// stack) and no speed.
inline constexpr int MAX_THREADS = 1024;

struct RunOptions {
  // The folder that holds velmo.dat and receives the output files.
  std::filesystem::path dir = ".";
  // Start of the random stream (1 .. RNG_PERIOD); empty: the program's own start, 1.
  std::optional<std::int64_t> seed;
  // Workers of the parallel mode (0: one per core, 1 .. MAX_THREADS); empty: the serial run with
  // one stream.
  std::optional<int> threads;
  // No progress bar on standard error, even when it is a terminal.
  bool quiet = false;
  // Only read the deck, apply every refusal and tell what it holds; no event is run.
  bool check = false;
};

}  // namespace velmo
