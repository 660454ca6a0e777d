/*
 * Runs a job from its deck: run_velmo loads velmo.dat, vets the job name, opens the output files
 * and reads the header. run_tasks then reads, prepares and runs one task group after another while
 * NEXTT0 is 1. Each event is done by the EventRoutine passed in. RunStop and InputError thrown
 * below end the run in run_velmo, with the files flushed and status 1.
 */
#include "run/driver.hpp"

#include <iostream>
#include <memory>

#include "cascade/cascad.hpp"
#include "cascade/colkin.hpp"
#include "cascade/collision.hpp"
#include "cascade/residual.hpp"
#include "evap/evaporation.hpp"
#include "nucdata/separation_energies.hpp"
#include "nucleus/zonset.hpp"
#include "output/summary.hpp"
#include "run/errors.hpp"
#include "run/particles.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

void fill_amass(RunContext& ctx) {
  const RunParams& p = ctx.params;
  // The target mass number plus the projectile's nucleons: 4 when IPROJ is 3, otherwise 1.
  float ac = p.IPROJ == 3 ? p.AT + 4.0f : p.AT + 1.0f;
  // AMASS(i, j) is (ac - i - j) AMU: AT = 56 with IPROJ 2 gives ac = 57 and AMASS(2, 1) = 54 AMU.
  for (int j = 0; j <= 20; ++j)
    for (int i = 0; i <= 20; ++i)
      ctx.driver.AMASS(i, j) =
          (ac - static_cast<float>(i) - static_cast<float>(j)) * constants::AMU;
}

// Every tally and counter of a task starts from zero (the emission tallies are zeroed with their
// grids by the zone model).
void zero_task_tallies(RunContext& ctx) {
  ctx.driver.NREJ = 0;
  ctx.casc = CascadeCounters{};
  zero_residual_tallies(ctx);
  zero_collision_counters(ctx);
}

// Writes each newline-separated piece as its own line; a trailing newline gives a last empty line,
// since substr with npos takes the rest of the text.
void write_lines(Printer& out, const std::string& text) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    out.line(std::string_view(text).substr(start, end - start));
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

}  // namespace

void prepare_task(RunContext& ctx) {
  prepare_separation_energies(ctx);
  zero_task_tallies(ctx);
  ZONSET(ctx, ctx.params.KZONESC);
  set_recoil_grid(ctx);
  fill_amass(ctx);
  EVAPREP(ctx);
  ctx.stats.start_task(ctx);
}

void run_events(RunContext& ctx, EventRoutine event) {
  RunParams& p = ctx.params;
  // KHIST starts again from KHIST0 each task, because a full storage may have cut it short in the
  // previous task.
  p.KHIST = p.KHIST0;
  int last_block = -1;
  ctx.progress.start_task(p.T0, p.KHIST);
  for (int i = 1; i <= p.KHIST; ++i) {
    // The progress line appears whenever i / 500 changes, at events 1, 500, 1000 and so on.
    if (p.IPROGR == 1 && i / 500 != last_block) {
      last_block = i / 500;
      ctx.console().write("(1X,'******* EVENT ',I6)"_f, i);
    }
    int status = event(ctx);
    // Full storage ends the task with KHIST set to this event, so the statistics and the summary
    // count i events.
    if (status == EVENT_STORAGE_FULL) {
      p.KHIST = i;
      break;
    }
    if (status != EVENT_DONE) ++ctx.driver.NREJ;
    if (ctx.stats.after_event(ctx, i)) ctx.progress.update(i);
  }
  ctx.stats.finish_task(ctx, p.KHIST);
  ctx.progress.finish_task();
}

void run_tasks(RunContext& ctx, EventRoutine event) {
  RunParams& p = ctx.params;
  do {
    read_task_group(ctx.deck, p);
    ctx.console().write("(1X,' T0=',F7.1,' BONNE=',F5.3,' KHIST=',I6,/,1X,' XPARAM=',F7.3)"_f,
                        p.T0, ctx.fixed.BONNE, p.KHIST, p.XPARAM);
    adjust_icsnon(p);
    nn_law_notice(ctx);
    prepare_task(ctx);
    run_events(ctx, event);
    SUMMARY(ctx);
    ctx.results.add_task(ctx);
  } while (p.NEXTT0 == 1);
}

int run_velmo(const std::filesystem::path& dir, std::ostream& console_stream) {
  auto ctx = std::make_unique<RunContext>(console_stream);
  if (ProgressBar::stderr_is_terminal()) ctx->progress = ProgressBar(&std::cerr);
  Printer& console = ctx->console();
  if (!InputUnit::load(dir / "velmo.dat", "velmo.dat", ctx->deck)) {
    console.line(" ERROR: the input deck velmo.dat cannot be read in " + dir.string());
    return 1;
  }
  try {
    RunParams& p = ctx->params;
    p.JOBNAM = read_job_name(ctx->deck);
    // The two-character string keeps the NUL in the set of refused characters; a plain literal
    // would end at it.
    if (p.JOBNAM.find_first_of(std::string("/\0", 2)) != std::string::npos) {
      console.line(" ERROR in velmo.dat, line 1: the job name \"" + p.JOBNAM +
                   "\" names the output files and must not hold a '/' or a NUL character");
      return 1;
    }
    // open stops at the first file it cannot create; files opened before it stay open and are
    // flushed.
    std::string failed = ctx->out.open(dir, p.JOBNAM);
    if (!failed.empty()) {
      console.line(" ERROR: the output file \"" + failed + "\" cannot be opened in " + dir.string());
      ctx->out.flush_all();
      return 1;
    }
    ctx->results.start(dir, p.JOBNAM, RunDescription{.seed = ctx->rng.state});
    read_header(ctx->deck, p, ctx->fixed, console, ctx->iout(), ctx->iout2());
    run_tasks(*ctx, CASCAD);
  } catch (const RunStop&) {
    ctx->out.flush_all();
    return 1;
  } catch (const InputError& e) {
    // The message may span lines, because InputError::compose adds the quoted input line after a
    // newline.
    write_lines(console, e.what());
    if (ctx->out.is_open()) write_lines(ctx->iout(), e.what());
    ctx->out.flush_all();
    return 1;
  }
  ctx->out.flush_all();
  return 0;
}

}  // namespace velmo
