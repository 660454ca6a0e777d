#include "app/driver.hpp"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <streambuf>

#include "app/check.hpp"
#include "app/deck.hpp"
#include "app/run_folder.hpp"
#include "app/target.hpp"
#include "base/errors.hpp"
#include "base/particles.hpp"
#include "cascade/coalescence.hpp"
#include "cascade/colkin.hpp"
#include "cascade/collision.hpp"
#include "cascade/residual.hpp"
#include "evap/evaporation.hpp"
#include "event/cascad.hpp"
#include "event/worker_tallies.hpp"
#include "execution/batches.hpp"
#include "execution/cluster.hpp"
#include "execution/stop_signals.hpp"
#include "nucdata/separation_energies.hpp"
#include "nucleus/zonset.hpp"
#include "results/summary.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

void fill_amass(RunContext& ctx) {
  const RunParams& p = ctx.params;
  float ac = p.IPROJ == 3 ? p.AT + 4.0f : p.AT + 1.0f;
  for (int j = 0; j <= 20; ++j)
    for (int i = 0; i <= 20; ++i)
      ctx.driver.AMASS(i, j) =
          (ac - static_cast<float>(i) - static_cast<float>(j)) * constants::AMU;
}

void write_lines(Printer& out, const std::string& text) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    out.line(std::string_view(text).substr(start, end - start));
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

// Once the run has drawn more numbers than its stream's period, its events repeat earlier random
// numbers: said once, on the console and in the main output, after the task where it happened.
void check_random_period(RunContext& ctx) {
  if (ctx.counters.period_warned || ctx.rng.draws <= static_cast<std::uint64_t>(RNG_PERIOD)) return;
  ctx.counters.period_warned = true;
  const std::string text =
      " WARNING: the run has drawn " + std::to_string(ctx.rng.draws) +
      " random numbers, more than the period " + std::to_string(RNG_PERIOD) +
      " of its random stream:\n its later events repeat the random numbers of earlier events."
      " Run fewer events, or use --threads (every event its own stream).";
  write_lines(ctx.console(), text);
  write_lines(ctx.iout(), text);
}

// Once a run with a seed other than the default has drawn more numbers than its window holds, its
// events use the numbers of the next seed's window: said once, as the period.  The default seed
// keeps the period's warning alone.
void check_random_window(RunContext& ctx) {
  const std::int64_t seed = static_cast<std::int64_t>(ctx.mode.seed);
  if (seed == 1 || ctx.counters.window_warned ||
      ctx.rng.draws <= static_cast<std::uint64_t>(STREAM_WINDOW))
    return;
  ctx.counters.window_warned = true;
  const std::string next = std::to_string(seed % STREAM_SEEDS + 1);
  const std::string text =
      " WARNING: the run has drawn " + std::to_string(ctx.rng.draws) +
      " random numbers, more than the window " + std::to_string(STREAM_WINDOW) + " of seed " +
      std::to_string(seed) + ":\n its later events use the random numbers of seed " + next +
      " and share them with the runs of that seed. Run fewer events, or use --threads for longer"
      " runs (every event its own stream).";
  write_lines(ctx.console(), text);
  write_lines(ctx.iout(), text);
}

// Events of the parallel mode that drew more numbers than their share of the stream.
void report_overruns(RunContext& ctx) {
  if (ctx.driver.NOVRUN == 0) return;
  const std::string text = " WARNING: " + std::to_string(ctx.driver.NOVRUN) +
                           " events of this task drew more than " + std::to_string(EVENT_STRIDE) +
                           " random numbers each and ran into the stream of the next event";
  ctx.console().line(text);
  ctx.iout().line(text);
}

}  // namespace

void prepare_task(RunContext& ctx) {
  prepare_separation_energies(ctx.params, ctx.nuc, ctx.iout(), ctx.fixed.model);
  reset_tallies(ctx);
  ctx.res.unlimited = ctx.mode.parallel;
  ZONSET(ctx, ctx.params.KZONESC);
  prepare_coalescence(ctx.zone, ctx.coalescence);
  set_emission_grids(ctx.params, ctx.zone, ctx.nuc, ctx.tally);
  set_recoil_grid(ctx.params, ctx.res);
  fill_amass(ctx);
  EVAPREP(ctx, ctx.evap);
  ctx.stats.start_task(ctx, ctx.mode.parallel ? BATCH_EVENTS : 1);
}

void announce_model(RunContext& ctx) {
  const PhysicsModel& model = ctx.fixed.model;
  if (!model.improved) return;
  std::string text = " PHYSICS MODEL: improved (";
  std::string parts;
  for (const ModelPartName& part : MODEL_PARTS)
    if (model.uses(part.part)) {
      if (!parts.empty()) parts += ", ";
      parts += part.name;
    }
  text += parts.empty() ? "no component" : parts;
  text += ")";
  ctx.console().line(text);
  ctx.iout().line(text);
}

namespace {

// A target of several isotopes (or with isotopes left out) is told; a single isotope is the deck's
// target changed, and its files are those of a deck naming it.
bool told(const TargetPlan& target) {
  return target.mixture != nullptr &&
         (target.mixture->isotopes.size() > 1 || !target.mixture->dropped.empty());
}

}  // namespace

void announce_mixture(RunContext& ctx, const TargetPlan& target) {
  if (!told(target)) return;
  const std::string text = mixture_account(*target.mixture);
  write_lines(ctx.console(), text);
  write_lines(ctx.iout(), text);
}

void run_tasks(RunContext& ctx, EventRoutine event, const TargetPlan& target) {
  RunParams& p = ctx.params;
  // A rank other than 0 of a job prepares every task as rank 0 does and runs its share of the
  // batches; rank 0 alone writes.
  Cluster* const cluster = ctx.mode.cluster;
  const bool follower = cluster != nullptr && cluster->rank() != 0;
  const std::size_t isotopes = target.mixture ? target.mixture->isotopes.size() : 1;
  // Each deck task runs once per isotope, every run from the task's group as read.
  std::unique_ptr<RunParams> group;
  ctx.driver.task = 0;
  do {
    ++ctx.driver.task;
    for (std::size_t k = 0; k < isotopes; ++k) {
      if (follower) cluster->await_task();
      if (k == 0) {
        read_task_group(ctx.deck, p, ctx.fixed.model);
        if (isotopes > 1) group = std::make_unique<RunParams>(p);
      } else {
        p = *group;
      }
      // A stop asked for between two tasks abandons the next one, its T0 read: the interruption
      // names that task and its own energy.
      if (const int sig = follower ? 0 : pending_stop_signal(); sig != 0)
        throw Interrupted(sig, ctx.driver.task, 1);
      if (target.mixture) {
        const MixtureIsotope& iso = target.mixture->isotopes[k];
        set_target(ctx.deck, target.lines, p, iso.Z, iso.A, target.mixture->name, ctx.fixed.model);
        if (told(target)) {
          const std::string text =
              " TARGET " + nuclide_name(iso.Z, iso.A) + " (ZT = " + std::to_string(iso.Z) +
              ", AT = " + std::to_string(iso.A) + "), FRACTION " +
              short_number(static_cast<float>(iso.fraction)) + " OF " + target.mixture->name;
          ctx.console().line(text);
          ctx.iout().line(text);
        }
      }
      ctx.console().write("(1X,' T0=',F7.1,' BONNE=',F5.3,' KHIST=',I6,/,1X,' XPARAM=',F7.3)"_f,
                          p.T0, ctx.fixed.BONNE, p.KHIST, p.XPARAM);
      adjust_icsnon(p);
      nn_law_notice(ctx);
      prepare_task(ctx);
      if (ctx.mode.parallel) {
        run_events_parallel(ctx, event);
        if (!follower) report_overruns(ctx);
      } else {
        run_events(ctx, event);
      }
      if (follower) {
        settle_normalisation(p);  // as rank 0 does: the choice carries over to later tasks
        ctx.counters.events_done += static_cast<std::uint64_t>(p.KHIST);
        continue;
      }
      summarise_task(ctx);
      ctx.counters.events_done += static_cast<std::uint64_t>(p.KHIST);
      if (!ctx.mode.parallel) {
        check_random_window(ctx);
        check_random_period(ctx);
      }
      // A finished task is on disk before the next one starts: a later stop cannot take it.  It
      // reaches JOBNAM.json only once every text file holds it.
      ctx.out.commit();
      ctx.results.add_task(ctx);
    }
    if (!follower) ctx.results.combine_isotopes();
  } while (p.NEXTT0 == 1);
  if (follower) {
    cluster->await_task();  // rank 0 ends the run here
    throw std::runtime_error("the ranks of the job are out of step: a task after the last");
  }
}

namespace {

// The first line of a message: what standard error gets of it.
std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

// A message on every place it can still go: the console, standard error (its first line, or
// `stderr_line` when given), and the main output file.
void report(RunContext& ctx, const std::string& text, bool to_stderr, bool to_ful,
            std::string_view stderr_line = {}) {
  ctx.progress.clear();  // the bar's line is cleared first
  try {
    write_lines(ctx.console(), text);
  } catch (const OutputError&) {
  }
  if (to_stderr)
    std::cerr << "velmo:" << (stderr_line.empty() ? first_line(text) : stderr_line) << std::endl;
  if (to_ful && ctx.out.is_open()) {
    try {
      write_lines(ctx.iout(), text);
    } catch (const OutputError&) {
    }
  }
}

// A message of the console as JOBNAM.json gives it: without the leading blanks.
std::string unindented(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

// How the run ended, in JOBNAM.json (when the run got as far as starting it).  Returns the exit
// status: the ending's, or EXIT_OUTPUT_FAILED when a run that had succeeded cannot write it.
int end_results(RunContext& ctx, const RunEnding& ending, bool on_stdout) {
  try {
    ctx.results.finish(ending);
  } catch (const OutputError& e) {
    if (ending.status != RunEnding::Status::Failed)  // a failed output was said already
      report(ctx, std::string(" ERROR: ") + e.what(), on_stdout, true);
    return ending.exit_status == EXIT_NORMAL ? EXIT_OUTPUT_FAILED : ending.exit_status;
  }
  return ending.exit_status;
}

}  // namespace

int run_velmo(const std::filesystem::path& dir, std::ostream& console) {
  RunOptions options;
  options.dir = dir;
  return run_velmo(options, console);
}

namespace {

// The output of a rank other than 0: it writes nothing.
class Discard : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

int follow_run(Cluster& cluster, EventRoutine event) {
  RunStart start;
  int status = EXIT_NORMAL;
  if (!cluster.await_start(start, status)) return status;
  std::cerr << crowded_cores_note(start.threads, cluster.rank(), cluster.ranks());
  Discard discard;
  std::ostream nowhere(&discard);
  auto ctx = std::make_unique<RunContext>(nowhere);
  ctx->out.attach_all(nowhere);
  ctx->mode.parallel = true;
  ctx->mode.threads = worker_threads(start.threads);
  ctx->mode.seed = start.seed;
  ctx->mode.cluster = &cluster;
  ctx->fixed.model = start.model;
  ctx->deck = InputUnit("velmo.dat", start.deck);
  RunParams& p = ctx->params;
  p.JOBNAM = read_job_name(ctx->deck);
  std::optional<Mixture> mixture;
  if (!start.target.empty()) {
    std::string why;
    mixture = parse_target(start.target, why);
    if (!mixture) throw std::runtime_error("rank 0 sent a target this rank refuses: " + why);
  }
  try {
    TargetPlan target{mixture ? &*mixture : nullptr, {}};
    read_header(ctx->deck, p, ctx->fixed, ctx->console(), ctx->iout(), ctx->iout2(), &target.lines);
    run_tasks(*ctx, event, target);
  } catch (const RunFinished& end) {
    return end.status();
  }
  return EXIT_INTERNAL;  // not reached: run_tasks ends with RunFinished
}

namespace {

// Rank 0 (or the single process) of a run.
int run_root(const RunOptions& options, std::ostream& console_stream, Cluster* cluster,
             EventRoutine event) {
  const std::filesystem::path& dir = options.dir;
  const StopSignals signals;
  const RunFolder folder(dir);
  auto ctx = std::make_unique<RunContext>(console_stream);
  // The progress: the bar on a terminal; else a line per task, for the program's own console.
  if (!options.quiet && ProgressBar::stderr_is_terminal())
    ctx->progress = ProgressBar(&std::cerr);
  else if (!options.quiet && &console_stream == &std::cout)
    ctx->progress = ProgressBar(&std::cerr, ProgressBar::Style::lines);
  ctx->mode.seed = static_cast<std::uint64_t>(options.seed.value_or(1));
  if (options.threads) {
    ctx->mode.parallel = true;
    ctx->mode.threads = worker_threads(*options.threads);
    ctx->mode.cluster = cluster;
  } else {
    ctx->rng.state = Rng::window_start(options.seed.value_or(1));
  }
  Printer& console = ctx->console();
  const bool on_stdout = &console_stream == &std::cout;
  using Status = RunEnding::Status;
  RunEnding ending;
  // A console that is not a terminal (velmo DIR > log) is not where people look first: the reason
  // of a stop goes to standard error as well.  A failed output is said there in any case.
  const bool unseen = on_stdout && !ProgressBar::stdout_is_terminal();
  auto refuse = [&](const std::string& text) {
    console.line(text);
    if (unseen) std::cerr << "velmo:" << text << std::endl;
  };
  try {
    if (folder.state() == RunFolder::State::Busy) {
      report(*ctx,
             " ERROR: another velmo run is using the folder " + dir.string() +
                 "; wait until it ends or run in another folder",
             on_stdout, false);
      return EXIT_FOLDER_BUSY;
    }
    if (folder.state() == RunFolder::State::Unusable) {
      report(*ctx, " ERROR: the folder " + dir.string() + " cannot be used: " + folder.reason(),
             on_stdout, false);
      return EXIT_OUTPUT_FAILED;
    }
    std::string deck, why;
    if (!InputUnit::read_file(dir / "velmo.dat", deck, &why)) {
      refuse(" ERROR: the input deck velmo.dat in the folder \"" + dir.string() +
             "\" cannot be read: " + why);
      return EXIT_STOP;
    }
    // The whole deck is judged before any output file is opened: a deck refused for a value or
    // a limit of the model leaves the files of the last run as they are.
    const Mixture* const mixture = options.target ? &*options.target : nullptr;
    const Verdict verdict = judge_deck(deck, {}, mixture, options.model);
    if (!verdict.accepted) {
      write_lines(console, verdict.message);
      const std::string unopened = "; no output file was opened";
      if (!verdict.stop.empty()) console.line(" The run stopped before its first event" + unopened);
      if (unseen) {
        std::cerr << "velmo:"
                  << (verdict.stop.empty() ? std::string(first_line(verdict.message))
                                           : " the run stopped before its first event (" +
                                                 verdict.stop + ")" + unopened)
                  << std::endl;
      }
      return EXIT_STOP;
    }
    ctx->deck = InputUnit("velmo.dat", deck);
    RunParams& p = ctx->params;
    p.JOBNAM = read_job_name(ctx->deck);
    if (ctx->mode.parallel) try_worker_threads(ctx->mode.threads);
    RunDescription run{.seed = static_cast<std::int64_t>(ctx->mode.seed), .model = options.model};
    ctx->fixed.model = options.model;
    if (ctx->mode.parallel) {
      run.mode = "parallel";
      run.threads = ctx->mode.threads;
      if (cluster) run.ranks = cluster->ranks();
    }
    ctx->out.open(folder.fd(), p.JOBNAM, [&] {
      // This run's document takes the previous run's place before the text files are emptied,
      // so that JOBNAM.json never describes another run than the text files do.
      ctx->results.start(p.JOBNAM, deck, run);
      ctx->results.set_title(verdict.title);  // the deck was read: the running document has it
      ctx->results.write_to(dir / ResultsDocument::file_name(p.JOBNAM));
    });
    TargetPlan target{mixture, {}};
    read_header(ctx->deck, p, ctx->fixed, console, ctx->iout(), ctx->iout2(), &target.lines);
    announce_model(*ctx);
    if (mixture) ctx->results.set_mixture(*mixture);
    announce_mixture(*ctx, target);
    // The deck's own progress lines (IPROGR = 1) on the same terminal as the bar would break it
    // up line by line: they take its place.
    if (p.IPROGR == 1 && on_stdout && ProgressBar::stdout_is_terminal())
      ctx->progress = ProgressBar();
    if (cluster)
      cluster->start(
          {deck, ctx->mode.seed, *options.threads, mixture ? mixture->name : "", options.model});
    // Each task of the deck runs once per isotope of a mixture.
    ctx->progress.start_run(verdict.tasks *
                            static_cast<int>(mixture ? mixture->isotopes.size() : 1));
    run_tasks(*ctx, event, target);
    ctx->out.close();
    ending = {Status::Complete, EXIT_NORMAL, {}, {}};
  } catch (const RunStop& e) {
    const std::string ful = OutputFiles::file_name(ctx->params.JOBNAM, 8);
    report(*ctx, " The run stopped; the message is in \"" + ful + "\"", unseen, false,
           std::string(" the run stopped (") + e.what() + "); the message is in \"" + ful + "\"");
    ctx->out.flush_all();
    ending = {Status::Stopped, EXIT_STOP, e.what(), {}};
  } catch (const InputError& e) {
    report(*ctx, e.what(), unseen, true);
    ctx->out.flush_all();
    ending = {Status::Stopped, EXIT_STOP, unindented(e.what()), {}};
  } catch (const OutputError& e) {
    report(*ctx, std::string(" ERROR: ") + e.what(), on_stdout, true);
    ctx->out.flush_all();
    ending = {Status::Failed, EXIT_OUTPUT_FAILED, e.what(), {}};
  } catch (const WorkersRefused& e) {
    const std::string text = std::string(" ERROR: ") + e.what() + "; run with fewer (--threads)";
    report(*ctx, text, on_stdout, true);
    ctx->out.flush_all();
    ending = {Status::Failed, EXIT_NO_WORKERS, unindented(text), {}};
  } catch (const Interrupted& e) {
    const std::string text =
        std::string(" Run interrupted by ") + signal_name(e.signal()) + " at event " +
        std::to_string(e.event()) + " of task " + std::to_string(e.task()) +
        " (T0 = " + short_number(ctx->params.T0) +
        " MeV): this task is abandoned; the files hold the complete results of the tasks before it";
    report(*ctx, text, unseen, true);
    ctx->out.flush_all();
    ending = {Status::Interrupted, 128 + e.signal(), unindented(text), signal_name(e.signal())};
  } catch (const std::exception& e) {
    // An internal error, which main reports: the document says how the run ended first.
    ctx->out.flush_all();
    const std::string what = std::string("internal error: ") + e.what();
    end_results(*ctx, {Status::Failed, EXIT_INTERNAL, what, {}}, on_stdout);
    throw;
  }
  return end_results(*ctx, ending, on_stdout);
}

}  // namespace

int run_velmo(const RunOptions& options, std::ostream& console) {
  return run_velmo(options, console, nullptr, CASCAD);
}

int run_velmo(const RunOptions& options, std::ostream& console, Cluster* cluster,
              EventRoutine event) {
  if (cluster != nullptr && cluster->ranks() == 1) cluster = nullptr;
  if (cluster != nullptr && cluster->rank() != 0) return follow_run(*cluster, event);
  if (cluster != nullptr && !options.threads)
    throw std::invalid_argument("a run over several ranks needs the parallel mode (--threads)");
  const int status = run_root(options, console, cluster, event);
  if (cluster != nullptr) cluster->finish(status);
  return status;
}

}  // namespace velmo
