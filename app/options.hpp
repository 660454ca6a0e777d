// The options of a run, as given on the command line; the driver takes them as they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/params.hpp"
#include "base/random.hpp"
#include "execution/workers.hpp"
#include "results/mixture.hpp"

namespace velmo {

struct RunOptions {
  // The folder that holds velmo.dat and receives the output files.
  std::filesystem::path dir = ".";
  // The seed: 1 .. STREAM_SEEDS, the window of the serial run's stream; 1 .. PARALLEL_SEEDS with
  // threads, the family of per-event streams.  Empty: seed 1, the program's own start.
  std::optional<std::int64_t> seed;
  // Workers of the parallel mode (0: one per core, 1 .. MAX_THREADS); empty: the serial run with
  // one stream.
  std::optional<int> threads;
  // --target: the target in place of the deck's ZT and AT, every deck task run once per isotope.
  std::optional<Mixture> target;
  // --model: the specified model (the default) or the improved one, with its components.
  PhysicsModel model;
  // No progress bar on standard error, even when it is a terminal.
  bool quiet = false;
  // Only read the deck, apply every refusal and tell what it holds; no event is run.
  bool check = false;
};

}  // namespace velmo
