#include "execution/batches.hpp"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/errors.hpp"
#include "cascade/massiv.hpp"
#include "event/worker_tallies.hpp"
#include "execution/cluster.hpp"
#include "execution/stop_signals.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

void add_row(FinalState& into, const FinalState& from) {
  for_each_field<FinalState>([](const char*, auto& x, const auto& y) { x += y; }, into, from);
}

}  // namespace

// The final-state rows of a batch, in the order they first appeared in it: a row already in the
// task's table adds its events, a new one is appended (so the task's rows stay in the order of
// their first events).  With IREAC = 0 the one row holds sums.
void BatchMerge::merge_final_states(ResidualTables& into, const ResidualTables& from,
                                    bool one_row) {
  if (one_row) {
    if (from.KN == 0) return;
    add_row(into.MASOUT(1), from.MASOUT(1));
    into.KN = 1;
    return;
  }
  // The index follows the task's table, whose rows are only appended here: another size means
  // another table (a new task).
  if (rows_.size() != static_cast<std::size_t>(into.KN)) {
    rows_.clear();
    for (int j = 1; j <= into.KN; ++j) rows_.emplace(final_state_key(into.MASOUT(j)), j);
  }
  for (int i = 1; i <= from.KN; ++i) {
    const FinalState& row = from.MASOUT(i);
    const auto [at, added] = rows_.emplace(final_state_key(row), into.KN + 1);
    if (!added) {
      into.MASOUT(at->second).NEV += row.NEV;
      into.MASOUT(at->second).DSUM += row.DSUM;
      continue;
    }
    if (into.KN + 1 > into.MASOUT.rows()) into.MASOUT.grow();
    into.MASOUT(++into.KN) = row;
  }
}

std::size_t BatchMerge::KeyHash::operator()(const FinalStateKey& k) const {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL;
  for (Count c : k) h = (h ^ static_cast<std::uint64_t>(c)) * 0x100000001B3ULL;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

int captured_unit(int k) { return k == 0 ? 6 : OutputFiles::UNITS[k - 1]; }

void merge_batch(RunContext& task, const WorkerState& batch) {
  BatchMerge merge;
  merge(task, batch);
}

void BatchMerge::operator()(RunContext& task, const WorkerState& b) {
  for_each_tally(
      [](TallyScope, const char*, auto& into, const auto& from) { add_tally(into, from); }, task,
      b);
  merge_final_states(task.res, b.res, task.params.IREAC == 0);
}

BatchWorker::BatchWorker(const RunContext& task)
    : task_(task),
      out_(sinks_[0]),
      state_(std::make_unique<WorkerState>(static_cast<const WorkerState&>(task))),
      ctx_(event_context(task, *state_, out_)) {
  std::ostream* sinks[CAPTURED_UNITS];
  for (int k = 0; k < CAPTURED_UNITS; ++k) sinks[k] = &sinks_[k];
  out_.capture(sinks);
  state_->counters = RunCounters{};
  state_->counters.events_done = task.counters.events_done;
}

void BatchWorker::run(int b, EventRoutine event, BatchResult& out, const EmissionTallies* carried) {
  WorkerState& w = *state_;
  const RunParams& p = task_.params;
  // A batch's tallies hold what its own events add, those of the run included.
  zero_tallies(w, true);
  if (carried != nullptr) {
    w.tally.NOVERE = carried->NOVERE;
    w.tally.NOVERA = carried->NOVERA;
  }
  w.rng = Rng{};
  const int first = b * BATCH_EVENTS + 1;
  const int last = std::min(p.KHIST, first + BATCH_EVENTS - 1);
  int last_block = first == 1 ? -1 : (first - 1) / 500;
  out.batch = b;
  out.stop = nullptr;
  for (int i = first; i <= last; ++i) {
    if (p.IPROGR == 1 && i / 500 != last_block) {
      last_block = i / 500;
      ctx_.console().write("(1X,'******* EVENT ',I6)"_f, i);
    }
    w.rng.start_event(task_.mode.seed, w.counters.events_done + static_cast<std::uint64_t>(i - 1));
    const std::uint64_t drawn = w.rng.draws;
    EventStatus status = EventStatus::done;
    try {
      status = event(ctx_);
    } catch (const std::bad_alloc&) {
      const std::string text = " ERROR: out of memory in event " + std::to_string(i) +
                               " (the final-state table holds " + std::to_string(w.res.KN) +
                               " rows)";
      ctx_.console().line(text);
      ctx_.iout().line(text);
      out.stop = std::make_exception_ptr(RunStop("out of memory"));
      break;
    } catch (...) {
      out.stop = std::current_exception();
      break;
    }
    if (w.rng.draws - drawn > EVENT_STRIDE) ++w.driver.NOVRUN;
    if (status != EventStatus::done) ++w.driver.NREJ;
  }
  for (int k = 0; k < CAPTURED_UNITS; ++k) {
    out.text[k] = sinks_[k].str();
    sinks_[k].str(std::string());
  }
  if (!out.tallies) out.tallies = std::make_unique<WorkerState>();
  *out.tallies = w;
}

BatchPool::BatchPool(const RunContext& task, EventRoutine event, int batches, int first, int step,
                     int threads)
    : event_(event),
      first_(first),
      step_(step),
      count_(batches > first ? (batches - first + step - 1) / step : 0),
      window_(2 * threads + 2),
      stop_at_(count_),
      slots_(static_cast<std::size_t>(window_)) {
  const int n = std::min(threads, count_);
  try {
    for (int t = 0; t < n; ++t) workers_.push_back(std::make_unique<BatchWorker>(task));
  } catch (const std::bad_alloc&) {
    throw WorkersRefused("the memory of", static_cast<int>(workers_.size()) + 1, n,
                         std::strerror(ENOMEM));
  }
  try {
    for (int t = 0; t < n; ++t)
      threads_.emplace_back(&BatchPool::work, this, std::ref(*workers_[t]));
  } catch (const std::system_error& e) {
    stop();
    throw WorkersRefused("", static_cast<int>(threads_.size()) + 1, n, e.code().message());
  } catch (...) {
    stop();
    throw;
  }
}

BatchPool::~BatchPool() { stop(); }

void BatchPool::stop() noexcept {
  {
    std::lock_guard lock(m_);
    cancel_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void BatchPool::work(BatchWorker& worker) {
  for (;;) {
    std::unique_ptr<BatchResult> result;
    int k = 0;
    {
      std::unique_lock lock(m_);
      cv_.wait(lock, [&] { return cancel_ || next_ >= stop_at_ || next_ < merged_ + window_; });
      if (cancel_ || next_ >= stop_at_) return;
      k = next_++;
      if (!spare_.empty()) {
        result = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!result) result = std::make_unique<BatchResult>();
    worker.run(first_ + k * step_, event_, *result);
    {
      std::lock_guard lock(m_);
      if (result->stop) stop_at_ = std::min(stop_at_, k + 1);
      slots_[static_cast<std::size_t>(k % window_)] = std::move(result);
    }
    cv_.notify_all();
  }
}

std::unique_ptr<BatchResult> BatchPool::take(int k) {
  std::unique_lock lock(m_);
  auto& slot = slots_[static_cast<std::size_t>(k % window_)];
  const int b = first_ + k * step_;
  cv_.wait(lock, [&] { return slot && slot->batch == b; });
  return std::move(slot);
}

void BatchPool::give_back(std::unique_ptr<BatchResult> result) {
  {
    std::lock_guard lock(m_);
    ++merged_;
    spare_.push_back(std::move(result));
  }
  cv_.notify_all();
}

int cores_allowed() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

int worker_threads(int asked) { return asked > 0 ? asked : std::min(cores_allowed(), MAX_THREADS); }

void try_worker_threads(int threads) {
  // A worker's memory: its state and the tallies of the two batches the pool may keep waiting for
  // it (a window of 2 N + 2 results).
  constexpr std::size_t bytes = sizeof(BatchWorker) + 3 * sizeof(WorkerState);
  std::vector<void*> memory;
  std::vector<std::thread> started;
  std::latch go(1);
  std::string what, reason;
  try {
    memory.reserve(static_cast<std::size_t>(threads));
    started.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
      void* const block = std::malloc(bytes);
      if (block == nullptr) {
        what = "the memory of";
        reason = std::strerror(ENOMEM);
        break;
      }
      memory.push_back(block);
      started.emplace_back([&go] { go.wait(); });
    }
  } catch (const std::system_error& e) {
    reason = e.code().message();
  } catch (const std::bad_alloc&) {
    what = "the memory of";
    reason = std::strerror(ENOMEM);
  }
  const int refused = static_cast<int>(started.size()) + 1;
  go.count_down();
  for (std::thread& t : started) t.join();
  for (void* block : memory) std::free(block);
  if (!reason.empty()) throw WorkersRefused(what, refused, threads, reason);
}

std::string crowded_cores_note(int threads, int rank, int ranks) {
  const int cores = cores_allowed();
  if (threads <= cores) return {};
  return "velmo" + (ranks > 1 ? " (rank " + std::to_string(rank) + ")" : std::string()) + ": " +
         std::to_string(threads) + " worker threads share the " + std::to_string(cores) +
         " core(s) this process may use" +
         (ranks > 1 ? " (mpirun binds each rank to a core unless given --bind-to none)\n" : "\n");
}

namespace {

// A rank other than 0: runs its share of the task's batches and sends each to rank 0 in turn, until
// its batches are done, one of them stopped, a signal reached this rank (said in place of the
// next batch), or rank 0 cancels the task.
void send_batches(RunContext& ctx, EventRoutine event, int batches, Cluster& cluster) {
  {
    BatchPool pool(ctx, event, batches, cluster.rank(), cluster.ranks(), ctx.mode.threads);
    for (int k = 0; k < pool.count() && !cluster.cancelled(); ++k) {
      if (const int sig = pending_stop_signal(); sig != 0) {
        cluster.send_signal(sig);
        break;
      }
      std::unique_ptr<BatchResult> result = pool.take(k);
      if (cluster.cancelled()) break;
      cluster.send_batch(*result);
      const bool stopped = result->stop != nullptr;
      pool.give_back(std::move(result));
      if (stopped) break;
    }
  }
  cluster.send_end();
}

}  // namespace

void run_events_parallel(RunContext& ctx, EventRoutine event) {
  RunParams& p = ctx.params;
  p.KHIST = p.KHIST0;
  const int batches = (p.KHIST + BATCH_EVENTS - 1) / BATCH_EVENTS;
  Cluster* const cluster = ctx.mode.cluster;
  const int ranks = cluster ? cluster->ranks() : 1;
  if (cluster && cluster->rank() != 0) {
    send_batches(ctx, event, batches, *cluster);
    return;
  }
  if (cluster) cluster->start_task();
  ctx.progress.start_task(p.T0, p.KHIST);
  {
    // Batch b runs on rank b mod ranks; rank 0 takes the results in batch order.
    BatchPool pool(ctx, event, batches, 0, ranks, ctx.mode.threads);
    BatchMerge merge;
    std::unique_ptr<BatchResult> remote;
    for (int b = 0; b < batches; ++b) {
      // SIGINT and SIGTERM, to this rank or to the one that runs batch b, end the run between two
      // batches (the workers are stopped and joined).
      const auto interrupted = [&](int sig) {
        return Interrupted(sig, ctx.driver.task, static_cast<long long>(b) * BATCH_EVENTS + 1);
      };
      if (const int sig = pending_stop_signal(); sig != 0) throw interrupted(sig);
      const int from = b % ranks;
      std::unique_ptr<BatchResult> result;
      if (from == 0) {
        result = pool.take(b / ranks);
      } else {
        result = remote ? std::move(remote) : std::make_unique<BatchResult>();
        if (const int sig = cluster->receive_batch(from, b, *result); sig != 0)
          throw interrupted(sig);
      }
      // The task's overflows stop the run at the OVERFLOW_STOP-th: a batch that reaches it runs
      // again from the task's counts, and stops on the event that reaches it.
      if (ctx.tally.NOVERE + result->tallies->tally.NOVERE >= OVERFLOW_STOP ||
          ctx.tally.NOVERA + result->tallies->tally.NOVERA >= OVERFLOW_STOP) {
        BatchWorker(ctx).run(b, event, *result, &ctx.tally);
        if (!result->stop) throw std::logic_error("a batch past the overflow limit did not stop");
      }
      for (int k = 0; k < CAPTURED_UNITS; ++k) ctx.out.append(captured_unit(k), result->text[k]);
      if (result->stop) std::rethrow_exception(result->stop);
      merge(ctx, *result->tallies);
      // The uncertainties see the task's tallies grow batch by batch, as in a serial run.
      const int last = std::min(p.KHIST, (b + 1) * BATCH_EVENTS);
      if (ctx.stats.after_event(ctx, last)) ctx.progress.update(last);
      if (from == 0)
        pool.give_back(std::move(result));
      else
        remote = std::move(result);
    }
  }
  if (cluster) cluster->end_task();
  ctx.stats.finish_task(ctx, p.KHIST);
  ctx.progress.finish_task(p.KHIST);
}

}  // namespace velmo
