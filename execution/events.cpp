/*
 * Runs the serial event loop of a task and then summarises the task. run_events calls the event
 * routine once per event, counts rejected events in the driver, and feeds the batch statistics and
 * the progress bar.
 */
#include "execution/events.hpp"

#include "base/errors.hpp"
#include "event/worker_tallies.hpp"
#include "execution/stop_signals.hpp"
#include "results/summary.hpp"

namespace velmo {
using namespace velmo::literals;

void reset_tallies(RunContext& ctx) { zero_tallies(ctx, false); }

void summarise_task(RunContext& ctx) {
  settle_normalisation(ctx.params);
  task_cross_sections(ctx, ctx.xs);
  SUMMARY(ctx);
}

void run_events(RunContext& ctx, EventRoutine event) {
  RunParams& p = ctx.params;
  // KHIST is restored from KHIST0 for each task, because a full final-state table shortens it
  // below.
  p.KHIST = p.KHIST0;
  int last_block = -1;
  ctx.progress.start_task(p.T0, p.KHIST);
  for (int i = 1; i <= p.KHIST; ++i) {
    if (const int sig = pending_stop_signal(); sig != 0) throw Interrupted(sig, ctx.driver.task, i);
    // With i / 500 as the block, the line is written at events 1, 500, 1000 and so on.
    if (p.IPROGR == 1 && i / 500 != last_block) {
      last_block = i / 500;
      ctx.console().write("(1X,'******* EVENT ',I6)"_f, i);
    }
    const EventStatus status = event(ctx);
    if (status == EventStatus::storage_full) {
      // The event that found the table full counts as the task's last event and is not counted as
      // rejected.
      p.KHIST = i;
      break;
    }
    if (status != EventStatus::done) ++ctx.driver.NREJ;
    if (ctx.stats.after_event(ctx, i)) ctx.progress.update(i);
  }
  ctx.stats.finish_task(ctx, p.KHIST);
  ctx.progress.finish_task(p.KHIST);
}

}  // namespace velmo
