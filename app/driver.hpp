// The run driver: deck, output files, the task loop and the event loop.
#pragma once

#include <filesystem>
#include <ostream>

#include "app/deck.hpp"
#include "app/options.hpp"
#include "event/cascad.hpp"
#include "execution/context.hpp"
#include "execution/events.hpp"
#include "results/mixture.hpp"

namespace velmo {

// Exit statuses of a run (128 + N after signal N).
inline constexpr int EXIT_NORMAL = 0, EXIT_STOP = 1, EXIT_INTERNAL = 2, EXIT_OUTPUT_FAILED = 3,
                     EXIT_FOLDER_BUSY = 4, EXIT_NO_WORKERS = 5;

// Runs the deck velmo.dat of `options.dir`, writing the output files there and the console text to
// `console`, while holding the folder against other runs.  SIGINT and SIGTERM end the run between
// two events.  Returns the exit status: EXIT_NORMAL, EXIT_STOP after a stop of the run,
// EXIT_OUTPUT_FAILED when an output file or the console cannot be written, EXIT_FOLDER_BUSY when
// another run holds the folder, EXIT_NO_WORKERS when the system refuses the worker threads of the
// parallel mode, 128 + N after signal N.
int run_velmo(const RunOptions& options, std::ostream& console);
// The same as one rank of a job over several processes (cluster: null for a single process;
// rank 0 reads the deck and writes the files, the others run batches as follow_run does), with
// `event` as the event routine.  Every rank returns the same status.
int run_velmo(const RunOptions& options, std::ostream& console, Cluster* cluster,
              EventRoutine event);
// The same with every option at its default.
int run_velmo(const std::filesystem::path& dir, std::ostream& console);
// A rank other than 0 of a job: waits for rank 0's word, runs its share of the batches with the
// deck, seed and --threads that rank 0 sends, and returns rank 0's status whenever rank 0 ends,
// before or during the run.  It opens no file and writes only notes on standard error.
int follow_run(Cluster& cluster, EventRoutine event);

// The target of --target, for the task loop: every deck task runs once per isotope, in its
// place.  No mixture: the deck's own target.
struct TargetPlan {
  const Mixture* mixture = nullptr;
  HeaderLines lines;  // the header records the target must suit
};

// The task loop over a context whose header has been read; the event routine is a parameter so
// that the loop can be exercised on its own.
void run_tasks(RunContext& ctx, EventRoutine event, const TargetPlan& target = {});

// With the improved model, the model and its components on the console and in the main output,
// after the header (the specified model's files stay as they always were).
void announce_model(RunContext& ctx);

// With a target of several isotopes (or isotopes left out), its composition on the console and
// in the main output, before the first task.
void announce_mixture(RunContext& ctx, const TargetPlan& target);

// The preparation of a task once its group is read: separation energies, zeroed tallies, the zone
// model, the residual rest masses and the evaporation tables.
void prepare_task(RunContext& ctx);

}  // namespace velmo
