// The worker threads of the parallel mode: how many a run takes, and whether the system gives them.
#pragma once

#include <string>

namespace velmo {

// The most worker threads a run takes (--threads).  It is the number of processors the system's
// affinity mask can name (CPU_SETSIZE), so a process is never given more cores than that; a
// worker beyond the cores adds only memory (its state and tallies, and a thread stack) and no
// speed.
inline constexpr int MAX_THREADS = 1024;

// The cores this process may run on (an MPI launcher or a batch system may bind it to fewer than
// the machine has).
int cores_allowed();
// The workers of the parallel mode asked for on the command line (--threads 0: one per core
// allowed, at most MAX_THREADS).
int worker_threads(int asked);
// Starts `threads` threads side by side, each with as much memory as a worker holds, and ends
// them: throws WorkersRefused when the system refuses one of them or its memory.  A run asks
// this before it empties its files.
void try_worker_threads(int threads);
// The note for standard error when `threads` workers outnumber the cores this process may use
// (empty when they do not), on rank `rank` of a job of `ranks` (1: a single process).
std::string crowded_cores_note(int threads, int rank, int ranks);

}  // namespace velmo
