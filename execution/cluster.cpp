/*
 * Encodes and decodes the messages between rank 0 and the other ranks: each message is one Kind
 * byte followed by fields written with put_bytes and read back at fixed offsets. Rank 0 posts
 * control messages to every other rank and reads each rank's results in turn. It records in ended_
 * which ranks have sent the END of the running task, so that end_task and finish never wait for an
 * END that already came.
 */
#include "execution/cluster.hpp"

#include "execution/batch_codec.hpp"
#include "execution/batches.hpp"
#include "execution/bytes.hpp"

namespace velmo {

namespace {

[[noreturn]] void out_of_step(const std::string& what) {
  throw std::runtime_error("the ranks of the job are out of step: " + what);
}

// Reads a T at byte offset `at`. Because `at` is taken by value, each caller computes the offset
// of every field itself.
template <class T>
T get(const std::string& s, std::size_t at) {
  T v;
  if (!get_bytes(s, at, &v, sizeof v)) out_of_step("a message is too short");
  return v;
}

}  // namespace

Cluster::Cluster(Transport& transport)
    : t_(transport), rank_(transport.rank()), ranks_(transport.size()) {
  // Until a task starts, every rank counts as ended, so end_task and finish wait for nothing when
  // no task is running.
  ended_.assign(static_cast<std::size_t>(ranks_), true);
}

void Cluster::post_all(Kind kind, int status) {
  buf_.clear();
  put_bytes(buf_, kind);
  // Only FINISH carries a field: the status, as four bytes after the kind byte.
  if (kind == FINISH) put_bytes(buf_, static_cast<std::int32_t>(status));
  for (int r = 1; r < ranks_; ++r) t_.post(r, buf_);
}

void Cluster::start(const RunStart& run) {
  buf_.clear();
  put_bytes(buf_, START);
  put_bytes(buf_, run.seed);
  put_bytes(buf_, static_cast<std::int32_t>(run.threads));
  put_bytes(buf_, static_cast<std::uint32_t>(run.model.improved ? 1 : 0));
  put_bytes(buf_, static_cast<std::uint32_t>(run.model.parts));
  put_bytes(buf_, static_cast<std::int32_t>(run.target.size()));
  buf_ += run.target;
  buf_ += run.deck;
  for (int r = 1; r < ranks_; ++r) t_.post(r, buf_);
  started_ = true;
}

void Cluster::start_task() {
  post_all(TASK);
  running_ = true;
  ended_.assign(static_cast<std::size_t>(ranks_), false);
  // Rank 0 runs its own batches and sends itself no END.
  ended_[0] = true;
}

int Cluster::receive_batch(int from, int b, BatchResult& out) {
  t_.receive(from, buf_);
  // A SIGNAL takes the place of the batch, and the signal number follows the kind byte.
  if (!buf_.empty() && buf_[0] == SIGNAL) return get<std::int32_t>(buf_, 1);
  if (buf_.empty() || buf_[0] != RESULT) {
    // An END that comes where a batch was due is recorded before the throw, so a later finish does
    // not wait for that rank's END again.
    if (!buf_.empty() && buf_[0] == END) ended_[static_cast<std::size_t>(from)] = true;
    out_of_step("rank " + std::to_string(from) + " sent no batch " + std::to_string(b + 1));
  }
  // Skips the kind byte; the rest of the message is the packed batch.
  unpack_batch(std::string_view(buf_).substr(1), out);
  if (out.batch != b)
    out_of_step("rank " + std::to_string(from) + " sent batch " + std::to_string(out.batch + 1) +
                " for batch " + std::to_string(b + 1));
  return 0;
}

void Cluster::end_task() {
  for (int r = 1; r < ranks_; ++r) {
    if (ended_[static_cast<std::size_t>(r)]) continue;
    t_.receive(r, buf_);
    if (buf_.empty() || buf_[0] != END)
      out_of_step("rank " + std::to_string(r) + " sent more batches than it had");
    ended_[static_cast<std::size_t>(r)] = true;
  }
  running_ = false;
}

void Cluster::finish(int status) {
  if (finished_ || rank_ != 0 || ranks_ == 1) return;
  finished_ = true;
  if (running_) {
    // The ranks stop after the batch in hand; what they still send is dropped.
    post_all(CANCEL);
    // Results still in flight are read and dropped until the END of each rank arrives.
    for (int r = 1; r < ranks_; ++r)
      while (!ended_[static_cast<std::size_t>(r)]) {
        t_.receive(r, buf_);
        ended_[static_cast<std::size_t>(r)] = !buf_.empty() && buf_[0] == END;
      }
    running_ = false;
  }
  post_all(FINISH, status);
  // Waits until every posted message, FINISH included, has been received before returning.
  t_.complete_posts();
}

Cluster::Kind Cluster::receive_control(int& status) {
  t_.receive(0, buf_);
  if (buf_.empty()) out_of_step("an empty message from rank 0");
  const auto kind = static_cast<Kind>(buf_[0]);
  if (kind == FINISH) status = get<std::int32_t>(buf_, 1);
  return kind;
}

bool Cluster::await_start(RunStart& run, int& status) {
  const Kind kind = receive_control(status);
  if (kind == FINISH) return false;
  if (kind != START) out_of_step("the run did not begin with its deck");
  // Fields follow the layout written by start: the seed at byte 1, threads at 9, the model flag at
  // 13, parts at 17, the target's length at 21 and its text from 25. The deck is everything after
  // the target.
  run.seed = get<std::uint64_t>(buf_, 1);
  run.threads = get<std::int32_t>(buf_, 1 + sizeof run.seed);
  std::size_t at = 1 + sizeof run.seed + sizeof(std::int32_t);
  run.model.improved = get<std::uint32_t>(buf_, at) != 0;
  run.model.parts = get<std::uint32_t>(buf_, at + sizeof(std::uint32_t));
  at += 2 * sizeof(std::uint32_t);
  const auto target = static_cast<std::size_t>(get<std::int32_t>(buf_, at));
  at += sizeof(std::int32_t);
  run.target.assign(buf_, at, target);
  run.deck.assign(buf_, at + target);
  return true;
}

void Cluster::await_task() {
  for (;;) {
    int status = 0;
    const Kind kind = receive_control(status);
    if (kind == CANCEL) continue;  // came after this rank's last batch
    if (kind == FINISH) throw RunFinished(status);
    if (kind != TASK) out_of_step("a message from rank 0 that is not a task");
    // A cancel seen during the previous task does not carry over into this one.
    cancelled_ = false;
    return;
  }
}

bool Cluster::cancelled() {
  // Checks without blocking. Once a cancel has been read, it stays set until the next task, and no
  // other control message is read meanwhile.
  if (!cancelled_ && t_.waiting(0)) {
    int status = 0;
    if (receive_control(status) != CANCEL)
      out_of_step("a message from rank 0 other than a cancel during a task");
    cancelled_ = true;
  }
  return cancelled_;
}

void Cluster::send_batch(const BatchResult& result) {
  buf_.clear();
  put_bytes(buf_, RESULT);
  pack_batch(result, buf_);
  t_.send_to_root(buf_);
}

void Cluster::send_signal(int sig) {
  buf_.clear();
  put_bytes(buf_, SIGNAL);
  put_bytes(buf_, static_cast<std::int32_t>(sig));
  t_.send_to_root(buf_);
}

void Cluster::send_end() {
  buf_.clear();
  put_bytes(buf_, END);
  t_.send_to_root(buf_);
}

}  // namespace velmo
