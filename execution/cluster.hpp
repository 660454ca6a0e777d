// A run spread over the ranks (processes) of a job.  Rank 0 holds the folder: it reads the deck,
// takes the results of every batch in batch order, merges them and writes every file.  The other
// ranks get the deck from rank 0, prepare each task as rank 0 does, run their share of its
// batches (batch b on rank b mod ranks) and send each result to rank 0.
//
// Rank 0 leads every step:
//   START (deck, seed, threads)  the run begins; each rank reads the header of the deck
//   TASK                each rank reads the next task group, prepares it and runs its batches;
//                       it sends RESULT per batch in turn, then END
//   CANCEL              (during a task) send no further batch, only END
//   FINISH (status)     rank 0's program is over; every rank exits with the status
// Rank 0's first message is START or FINISH whatever happens: a command line it refuses, --help,
// --check, a folder held by another run or a deck refused before the run ends every rank through
// FINISH as a finished run does.  The other ranks never end on their own.
// A rank ends its batches early after one with a stop; rank 0 rethrows that stop when the batch's
// turn comes, exactly as a single process would.  A rank that SIGINT or SIGTERM reached sends
// SIGNAL in place of its next batch, then END: rank 0 ends the run as after a signal of its own.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/params.hpp"

namespace velmo {

struct BatchResult;

// How the ranks of a job pass messages (MPI between processes; queues between threads in tests).
// Messages between two ranks arrive in the order they were sent.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual int rank() const = 0;
  virtual int size() const = 0;
  // Rank 0 to another rank; returns at once (the message is kept until complete_posts).
  virtual void post(int to, const std::string& bytes) = 0;
  // Rank 0: waits until every posted message has been received.
  virtual void complete_posts() = 0;
  // Another rank to rank 0; may wait until rank 0 receives it.
  virtual void send_to_root(const std::string& bytes) = 0;
  // The next message from rank `from` (rank 0: from any rank; the others: from 0 only).
  virtual void receive(int from, std::string& bytes) = 0;
  // True when a message from rank `from` is waiting.
  virtual bool waiting(int from) = 0;
};

// Thrown on a rank other than 0 when rank 0 ends the run: every rank exits with its status.
class RunFinished : public std::runtime_error {
 public:
  explicit RunFinished(int status) : std::runtime_error("run finished"), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// What rank 0 sends the other ranks when the run begins.
struct RunStart {
  std::string deck;        // the text of velmo.dat
  std::uint64_t seed = 0;  // the family of per-event streams
  int threads = 0;         // --threads: workers on each rank (0: one per core of the rank)
  std::string target;      // --target as given (empty: the deck's target)
  PhysicsModel model;      // --model
};

class Cluster {
 public:
  explicit Cluster(Transport& transport);
  int rank() const { return rank_; }
  int ranks() const { return ranks_; }

  // Rank 0.
  void start(const RunStart& run);
  void start_task();
  // The result of batch b from rank `from` (its next message).  Returns 0, or the signal that
  // reached rank `from` when it sent SIGNAL instead.
  int receive_batch(int from, int b, BatchResult& out);
  // Takes the END of every rank after the task's last batch.
  void end_task();
  // Ends the program on every rank with `status`, whether the run began or not: a task still
  // running is cancelled and its results received and dropped.  Called on every way out of rank
  // 0's program; the first call counts.  Does nothing on the other ranks.
  void finish(int status);

  // The other ranks.
  // The start of the run; false when rank 0 ended instead, before the run began (`status`).
  bool await_start(RunStart& run, int& status);
  // Waits for the next task; throws RunFinished when rank 0 ends the run instead.
  void await_task();
  // Rank 0 has cancelled the task in progress.
  bool cancelled();
  void send_batch(const BatchResult& result);
  // Signal `sig` reached this rank: sent in place of its next batch (END follows).
  void send_signal(int sig);
  void send_end();

 private:
  enum Kind : std::uint8_t { START = 1, TASK, CANCEL, FINISH, RESULT, END, SIGNAL };
  void post_all(Kind kind, int status = 0);
  Kind receive_control(int& status);

  Transport& t_;
  int rank_, ranks_;
  std::string buf_;
  bool started_ = false, running_ = false, finished_ = false, cancelled_ = false;
  std::vector<bool> ended_;  // rank 0: ranks whose END of the running task has come
};

}  // namespace velmo
