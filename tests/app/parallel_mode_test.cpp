// The parallel mode: the same files at any worker count, independent seeds, a deterministic stop,
// per-event streams, and statistics that agree with the serial run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "app/deck.hpp"
#include "app/driver.hpp"
#include "base/errors.hpp"
#include "event/cascad.hpp"
#include "event/worker_tallies.hpp"
#include "execution/batch_codec.hpp"
#include "execution/batches.hpp"
#include "support/job_runs.hpp"
#include "support/run_files.hpp"
#include "support/scripted_event.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using velmo::testing::folder_files;
using velmo::testing::scripted_event;
using velmo::testing::TempDir;
using namespace velmo::literals;

// Every file of a run (the deck included) and the console text.
std::map<std::string, std::string> run_files(const std::string& deck, RunOptions options,
                                             int expect_status = 0) {
  TempDir dir;
  dir.write("velmo.dat", deck);
  options.dir = dir.path();
  std::ostringstream console;
  EXPECT_EQ(run_velmo(options, console), expect_status) << console.str();
  return folder_files(dir.path(), console.str());
}

RunOptions threads(int n, std::int64_t seed = 1) {
  RunOptions o;
  o.threads = n;
  o.seed = seed;
  return o;
}

// Every example deck: one worker and two give the same files; another seed gives others.
TEST(ParallelMode, ExamplesGiveTheSameFilesAtAnyWorkerCount) {
  const auto decks = velmo::testing::example_decks();
  for (const auto& [example, deck] : decks) {
    SCOPED_TRACE(example);
    const auto one = run_files(deck, threads(1));
    EXPECT_EQ(run_files(deck, threads(2)), one);
    const auto other = run_files(deck, threads(2, 7));
    ASSERT_EQ(other.size(), one.size());
    for (const auto& [name, text] : one) {
      if (name.find(".ful") != std::string::npos) {
        EXPECT_NE(other.at(name), text) << name;
      }
    }
  }
  EXPECT_GE(decks.size(), 5u);
}

std::string scripted_run(int nthreads) {
  std::ostringstream console, ful;
  RunContext ctx(console);
  ctx.out.unit(8).attach(&ful);
  ctx.mode.parallel = true;
  ctx.mode.threads = nthreads;
  ctx.deck = InputUnit("velmo.dat", velmo::testing::SCRIPTED_DECK);
  ctx.params.JOBNAM = read_job_name(ctx.deck);
  read_header(ctx.deck, ctx.params, ctx.fixed, ctx.console(), ctx.iout(), ctx.iout2());
  EXPECT_THROW(run_tasks(ctx, scripted_event), RunStop);
  return console.str() + "\n--- ful ---\n" + ful.str();
}

TEST(ParallelMode, TheLowestNumberedStopEndsTheRunWithItsEventsLinesInOrder) {
  const std::string one = scripted_run(1);
  EXPECT_EQ(scripted_run(2), one);
  EXPECT_EQ(scripted_run(5), one);
  // The lines end with the stopping event's; every event before it wrote its line in order.
  const std::string tail = " STOPPED HERE\n";
  ASSERT_GE(one.size(), tail.size());
  EXPECT_EQ(one.substr(one.size() - tail.size()), tail);
  std::size_t events = 0;
  for (std::size_t at = one.find(" EVENT U="); at != std::string::npos;
       at = one.find(" EVENT U=", at + 1))
    ++events;
  EXPECT_GT(events, 1000u) << "the stop falls in a later batch";
  EXPECT_NE(one.find(" ******* EVENT   1000\n"), std::string::npos);
  EXPECT_EQ(one.find(" ******* EVENT  19500\n"), std::string::npos);
}

// The overflows of a task count over its batches: the run stops on the event of the task's
// OVERFLOW_STOP-th overflow, as a serial run does, at any worker count.
TEST(ParallelMode, TheTasksOverflowsStopTheRunWhereTheyReachTheLimit) {
  std::map<std::string, std::string> first;
  for (const std::optional<int> workers :
       {std::optional<int>(), std::optional<int>(1), std::optional<int>(2)}) {
    SCOPED_TRACE(workers ? std::to_string(*workers) + " workers" : "serial");
    TempDir dir;
    dir.write("velmo.dat", velmo::testing::OVERFLOW_DECK);
    RunOptions o;
    o.dir = dir.path();
    o.threads = workers;
    std::ostringstream console;
    EXPECT_EQ(run_velmo(o, console, nullptr, velmo::testing::overflowing_event), EXIT_STOP);
    const std::string ful = dir.read("ov      .ful");
    std::size_t lines = 0;
    for (std::size_t at = ful.find("CONTROL MEMEQ  ( ENERGY )"); at != std::string::npos;
         at = ful.find("CONTROL MEMEQ  ( ENERGY )", at + 1))
      ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(OVERFLOW_STOP));
    if (!workers) continue;
    const auto files = folder_files(dir.path(), console.str());
    if (first.empty()) first = files;
    EXPECT_EQ(files, first);
  }
}

// Final-state rows of batches merged into a task: a known state adds its events and
// displacements to its row, a new one is appended, in the order of first appearance; the merge
// follows the task's table when it starts again (a new task).
TEST(ParallelMode, FinalStatesMergeByTheirParticles) {
  auto row = [](Count n, Count p, Count events) {
    FinalState r;
    r.NTN = n;
    r.NTP = p;
    r.NEV = events;
    r.DSUM = 0.5 * static_cast<double>(events);
    return r;
  };
  auto batch = [](std::initializer_list<FinalState> rows) {
    auto b = std::make_unique<WorkerState>();
    for (const FinalState& r : rows) b->res.MASOUT(++b->res.KN) = r;
    return b;
  };
  std::ostringstream console;
  RunContext task(console);
  task.params.IREAC = 1;
  BatchMerge merge;
  merge(task, *batch({row(2, 0, 5), row(1, 1, 3)}));
  merge(task, *batch({row(1, 1, 4), row(0, 2, 1), row(2, 0, 1)}));
  ASSERT_EQ(task.res.KN, 3);
  const Count expected[3][3] = {{2, 0, 6}, {1, 1, 7}, {0, 2, 1}};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(task.res.MASOUT(k).NTN, expected[k - 1][0]);
    EXPECT_EQ(task.res.MASOUT(k).NTP, expected[k - 1][1]);
    EXPECT_EQ(task.res.MASOUT(k).NEV, expected[k - 1][2]);
    EXPECT_EQ(task.res.MASOUT(k).DSUM, 0.5 * static_cast<double>(expected[k - 1][2]));
  }
  reset_tallies(task);
  merge(task, *batch({row(0, 2, 2), row(2, 0, 1), row(3, 3, 1)}));
  ASSERT_EQ(task.res.KN, 3);
  EXPECT_EQ(task.res.MASOUT(1).NTP, 2);
  EXPECT_EQ(task.res.MASOUT(1).NEV, 2);
  EXPECT_EQ(task.res.MASOUT(3).NTN, 3);
}

TEST(ParallelMode, EveryEventHasItsOwnStream) {
  // Event g starts g strides into the seed's stream: stepping one event's stream a stride's worth
  // of draws reaches the next event's start.
  Rng a, b;
  a.start_event(9, 41);
  b.start_event(9, 42);
  for (std::uint64_t k = 0; k < EVENT_STRIDE; ++k) a.RAN();
  EXPECT_EQ(a.s64, b.s64);
  // Bounds of the uniform numbers, and another seed is another stream.
  Rng c, d;
  c.start_event(1, 0);
  d.start_event(2, 0);
  int same = 0;
  for (int k = 0; k < 100000; ++k) {
    const float u = c.RAN();
    ASSERT_GT(u, 0.0f);
    ASSERT_LE(u, 1.0f - 1.0f / 8388608.0f);
    same += u == d.RAN();
  }
  EXPECT_LT(same, 10);
}

// Multiplicities per event: the parallel mode against the serial run of the same reaction.  The
// two runs are independent samples; their means must agree within 4.5 standard deviations.
struct Moments {
  double n = 0, interacting = 0;
  double sum[3] = {}, sum2[3] = {};  // neutrons, protons, alphas per event
};

Moments moments(bool parallel) {
  std::ostringstream console;
  RunContext ctx(console);
  ctx.mode.parallel = parallel;
  ctx.mode.threads = 2;
  ctx.deck = InputUnit("velmo.dat",
                       "mom\nMoments\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n6000\n"
                       "2 26. 56.\n62.0\n");
  ctx.params.JOBNAM = read_job_name(ctx.deck);
  read_header(ctx.deck, ctx.params, ctx.fixed, ctx.console(), ctx.iout(), ctx.iout2());
  run_tasks(ctx, CASCAD);
  Moments m;
  m.n = ctx.params.KHIST - ctx.driver.NREJ;
  for (int k = 1; k <= ctx.res.KN; ++k) {
    const FinalState& row = ctx.res.MASOUT(k);
    const double w = row.NEV;
    const double x[3] = {static_cast<double>(row.NTN), static_cast<double>(row.NTP),
                         static_cast<double>(row.NTA)};
    m.interacting += w;
    for (int j = 0; j < 3; ++j) {
      m.sum[j] += w * x[j];
      m.sum2[j] += w * x[j] * x[j];
    }
  }
  return m;
}

TEST(ParallelMode, StatisticsAgreeWithTheSerialRun) {
  const Moments s = moments(false), p = moments(true);
  // Interacting fraction (binomial).
  const double fs = s.interacting / s.n, fp = p.interacting / p.n;
  EXPECT_NEAR(fs, fp, 4.5 * std::sqrt(fs * (1 - fs) / s.n + fp * (1 - fp) / p.n));
  for (int j = 0; j < 3; ++j) {
    const double ms = s.sum[j] / s.n, mp = p.sum[j] / p.n;
    const double vs = s.sum2[j] / s.n - ms * ms, vp = p.sum2[j] / p.n - mp * mp;
    EXPECT_NEAR(ms, mp, 4.5 * std::sqrt(vs / s.n + vp / p.n) + 1e-12) << "particle " << j;
  }
}

// Gives every tally of a worker state and every field of its first final-state row a value of its
// own, starting at `start`.
void fill_distinct(WorkerState& w, Count start) {
  Count next = start;
  auto give = [&](auto& x) {
    using T = std::remove_reference_t<decltype(x)>;
    if constexpr (TallyTable<T>) {
      for (auto& v : x.v) v = static_cast<std::remove_reference_t<decltype(v)>>(next++);
    } else {
      x = static_cast<T>(next++);
    }
  };
  for_each_tally([&](TallyScope, const char*, auto& x) { give(x); }, w);
  for_each_field<FinalState>([&](const char*, auto& x) { give(x); }, w.res.MASOUT(1));
  w.res.KN = 1;
}

// Every tally of a batch, filled with distinct values, reaches its task through both merges of
// the final states (one row of sums with IREAC = 0; rows by their particles otherwise), travels
// unchanged through the batch message, and is zeroed by the task's reset (the run's counters
// excepted).
TEST(ParallelMode, EveryTallyIsMergedCarriedAndReset) {
  for (int ireac : {0, 1}) {
    SCOPED_TRACE(ireac);
    std::ostringstream console;
    auto task = std::make_unique<RunContext>(console);
    task->params.IREAC = ireac;
    auto batch = std::make_unique<WorkerState>();
    fill_distinct(*task, 1);
    fill_distinct(*batch, 1000000);
    const auto before = std::make_unique<WorkerState>(static_cast<const WorkerState&>(*task));
    BatchMerge merge;
    merge(*task, *batch);
    int tallies = 0;
    for_each_tally(
        [&](TallyScope, const char* name, const auto& sum, const auto& a, const auto& b) {
          ++tallies;
          if constexpr (TallyTable<std::remove_cvref_t<decltype(sum)>>) {
            for (std::size_t k = 0; k < sum.v.size(); ++k)
              ASSERT_EQ(sum.v[k], a.v[k] + b.v[k]) << name << " cell " << k;
          } else {
            EXPECT_EQ(sum, a + b) << name;
          }
        },
        static_cast<const WorkerState&>(*task), *before, *batch);
    EXPECT_GE(tallies, 20);
    // IREAC = 0: the one row holds sums of every field.  Otherwise the batch's row, another
    // final state, is appended as it is.
    ASSERT_EQ(task->res.KN, ireac == 0 ? 1 : 2);
    for_each_field<FinalState>(
        [&](const char* name, const auto& merged, const auto& added, const auto& a, const auto& b) {
          if (ireac == 0)
            EXPECT_EQ(merged, a + b) << name;
          else
            EXPECT_EQ(added, b) << name;
        },
        task->res.MASOUT(1), task->res.MASOUT(task->res.KN), before->res.MASOUT(1),
        batch->res.MASOUT(1));

    BatchResult sent, received;
    sent.tallies = std::move(batch);
    std::string bytes;
    pack_batch(sent, bytes);
    unpack_batch(bytes, received);
    for_each_tally(
        [&](TallyScope, const char* name, const auto& a, const auto& b) {
          if constexpr (TallyTable<std::remove_cvref_t<decltype(a)>>)
            EXPECT_TRUE(a.v == b.v) << name;
          else
            EXPECT_EQ(a, b) << name;
        },
        *received.tallies, static_cast<const WorkerState&>(*sent.tallies));
    ASSERT_EQ(received.tallies->res.KN, 1);
    for_each_field<FinalState>(
        [&](const char* name, const auto& a, const auto& b) { EXPECT_EQ(a, b) << name; },
        received.tallies->res.MASOUT(1), sent.tallies->res.MASOUT(1));

    const auto merged = std::make_unique<WorkerState>(static_cast<const WorkerState&>(*task));
    reset_tallies(*task);
    for_each_tally(
        [&](TallyScope scope, const char* name, const auto& now, const auto& merged) {
          using T = std::remove_cvref_t<decltype(now)>;
          if (scope == TallyScope::run)
            EXPECT_TRUE(now == merged) << name << " belongs to the run";
          else
            EXPECT_TRUE(now == T{}) << name;
        },
        static_cast<const WorkerState&>(*task), *merged);
    EXPECT_EQ(task->res.KN, 0);
  }
}

// The serial run and the parallel mode give every counter of every example alike, within 4.5
// standard deviations of their difference (a counter that one of them never saw counts with the
// value of one count).
TEST(ParallelMode, ExamplesAgreeWithTheSerialRunInEveryCounter) {
  for (const auto& [name, deck] : velmo::testing::example_decks()) {
    SCOPED_TRACE(name);
    auto json_of = [&](RunOptions o) {
      TempDir dir;
      dir.write("velmo.dat", deck);
      o.dir = dir.path();
      std::ostringstream console;
      EXPECT_EQ(run_velmo(o, console), 0) << console.str();
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".json")
          return nlohmann::json::parse(velmo::testing::read_file(e.path()));
      ADD_FAILURE() << "no results file";
      return nlohmann::json();
    };
    const nlohmann::json serial = json_of(RunOptions{}), parallel = json_of(threads(2));
    ASSERT_EQ(serial["tasks"].size(), parallel["tasks"].size());
    for (std::size_t t = 0; t < serial["tasks"].size(); ++t) {
      const auto& a = serial["tasks"][t]["counters"];
      const auto& b = parallel["tasks"][t]["counters"];
      ASSERT_EQ(a.size(), b.size());
      ASSERT_GE(a.size(), 10u);
      for (const auto& [key, x] : a.items()) {
        const auto& y = b[key];
        auto sd = [](const nlohmann::json& v) {
          return v["sigma"].is_null() ? v["one_event"].get<double>() : v["sigma"].get<double>();
        };
        const double tolerance = 4.5 * std::hypot(sd(x), sd(y));
        EXPECT_NEAR(x["value"].get<double>(), y["value"].get<double>(), tolerance)
            << "task " << t + 1 << ", " << key;
      }
    }
  }
}

}  // namespace
}  // namespace velmo
