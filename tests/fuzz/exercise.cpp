#include "fuzz/exercise.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/deck.hpp"
#include "app/driver.hpp"
#include "base/errors.hpp"
#include "event/cascad.hpp"
#include "execution/context.hpp"
#include "execution/events.hpp"
#include "results/summary.hpp"
#include "support/json_text.hpp"

namespace velmo::fuzz {
namespace {

// Records an edit-descriptor list writes at the most, so that huge repeat counts stay cheap.
long long expansion(const std::vector<EditItem>& items) {
  long long n = 0;
  for (const auto& it : items) {
    long long one = it.kind == EditItem::Kind::Group ? expansion(it.items) : 1 + it.w;
    n += static_cast<long long>(it.repeat) * one;
    if (n > 100000) return n;
  }
  return n;
}

void exercise_format(std::string_view line) {
  try {
    Format f(line);
    if (expansion(f.items()) > 20000) return;
    const float reals[] = {0.0f, -1.5f, 1e30f, 3.25e-7f, 99999.0f};
    const int ints[] = {0, -7, 123456789};
    std::ostringstream out;
    Printer p(&out);
    p.write(f, std::span<const float>(reals));
    p.write(f, std::span<const int>(ints));
    p.write(f, "TEXT", 12, 1.0f);
    p.write(f);
  } catch (const std::invalid_argument&) {
  } catch (const std::logic_error&) {
  }
}

bool finite_event(const EventState& ev) {
  for (float v : {ev.EXC, ev.EREC, ev.DISPL, ev.TOUT, ev.BOUT, ev.AMFIN})
    if (!std::isfinite(v)) return false;
  return true;
}

// An event left a value that is not finite.
struct NonFinite {};

EventStatus checked_event(const EventContext& ctx) {
  const EventStatus status = CASCAD(ctx);
  if (!finite_event(ctx.ev)) throw NonFinite{};
  return status;
}

// The document of the run, ended as the outcome says, must parse, give back the deck's bytes and
// hold every task run.  Returns what is wrong, or nothing.
std::string check_document(ResultsDocument& results, const std::string_view deck, int tasks_run,
                           const Outcome& o) {
  using Status = RunEnding::Status;
  results.finish(
      {o.end == Outcome::End::Finished ? Status::Complete : Status::Stopped, 0, o.message, {}});
  try {
    const nlohmann::json doc = nlohmann::json::parse(results.text());
    if (testing::bytes_of(doc.at("run"), "deck") != deck)
      return "JOBNAM.json loses bytes of the deck";
    if (doc.at("tasks").size() != static_cast<std::size_t>(tasks_run))
      return "JOBNAM.json does not hold every task run";
  } catch (const nlohmann::json::exception& e) {
    return std::string("JOBNAM.json: ") + e.what();
  }
  return {};
}

}  // namespace

Outcome exercise_deck(std::string_view text) {
  exercise_format(text.substr(0, text.find('\n')));

  Outcome o;
  std::ostringstream sink;
  auto ctx = std::make_unique<RunContext>(sink);
  ctx->out.attach_all(sink);  // the summary's writers format every value
  RunParams& p = ctx->params;
  ctx->deck = InputUnit("velmo.dat", text);
  int tasks_run = 0;
  try {
    p.JOBNAM = read_job_name(ctx->deck);
    ctx->results.start(p.JOBNAM, text, RunDescription{});
    read_header(ctx->deck, p, ctx->fixed, ctx->console(), ctx->iout(), ctx->iout2());
    ctx->results.set_title(p.TITLE);
    p.KHIST0 = std::min(p.KHIST0, EVENTS_PER_TASK);
    for (; o.tasks < MAX_TASKS;) {
      read_task_group(ctx->deck, p);
      ++o.tasks;
      adjust_icsnon(p);
      if (o.tasks <= RUN_TASKS) {
        // The physics must cope with whatever the reader accepts: every task run gives finite
        // results, its summary and its part of the JSON document.
        prepare_task(*ctx);
        run_events(*ctx, checked_event);
        summarise_task(*ctx);
        ctx->results.add_task(*ctx);
        ++tasks_run;
      }
      if (p.NEXTT0 != 1) break;
    }
    o.end = Outcome::End::Finished;
  } catch (const InputError& e) {
    o.message = e.what();
    o.end = Outcome::End::Refused;
  } catch (const RunStop& e) {
    o.message = e.what();
    o.end = Outcome::End::Stopped;
  } catch (const NonFinite&) {
    o.message = "an event left a non-finite value";
    return o;
  }
  if (ctx->results.started()) {
    const std::string wrong = check_document(ctx->results, text, tasks_run, o);
    if (!wrong.empty()) {
      o.message = wrong;
      o.end = Outcome::End::Broken;
    }
  }
  return o;
}

bool ended_cleanly(const Outcome& o) {
  switch (o.end) {
    case Outcome::End::Refused:
      return o.message.rfind(" ERROR in velmo.dat, line ", 0) == 0 &&
             o.message.find(": expected ") != std::string::npos;
    case Outcome::End::Stopped: return !o.message.empty();
    case Outcome::End::Finished: return o.tasks >= 1 && o.tasks <= MAX_TASKS;
    case Outcome::End::Broken: return false;
  }
  return false;
}

}  // namespace velmo::fuzz
