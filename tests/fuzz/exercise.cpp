#include "fuzz/exercise.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "cascade/cascad.hpp"
#include "output/summary.hpp"
#include "run/context.hpp"
#include "run/driver.hpp"
#include "run/errors.hpp"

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

}  // namespace

Outcome exercise_deck(std::string_view text) {
  exercise_format(text.substr(0, text.find('\n')));

  Outcome o;
  std::ostringstream sink;
  auto ctx = std::make_unique<RunContext>(sink);
  ctx->out.attach_all(sink);  // the summary's writers format every value
  RunParams& p = ctx->params;
  ctx->deck = InputUnit("velmo.dat", text);
  try {
    p.JOBNAM = read_job_name(ctx->deck);
    read_header(ctx->deck, p, ctx->fixed, ctx->console(), ctx->iout(), ctx->iout2());
    for (; o.tasks < MAX_TASKS;) {
      read_task_group(ctx->deck, p);
      ++o.tasks;
      adjust_icsnon(p);
      if (o.tasks <= 3) {
        // The physics must cope with whatever the reader accepts: every prepared task gives
        // finite tables, and a few events of the first one finite results and a summary.
        prepare_task(*ctx);
        if (o.tasks == 1) {
          p.KHIST = std::min(p.KHIST, 3);
          for (int event = 0; event < p.KHIST; ++event) {
            CASCAD(*ctx);
            if (!finite_event(ctx->ev)) {
              o.message = "an event left a non-finite value";
              return o;
            }
          }
          SUMMARY(*ctx);
        }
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
