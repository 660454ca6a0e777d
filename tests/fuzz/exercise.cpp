#include "fuzz/exercise.hpp"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "cascade/cascad.hpp"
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

}  // namespace

void exercise_deck(std::string_view text) {
  exercise_format(text.substr(0, text.find('\n')));

  std::ostringstream sink;
  auto ctx = std::make_unique<RunContext>(sink);
  RunParams& p = ctx->params;
  ctx->deck = InputUnit("velmo.dat", text);
  try {
    p.JOBNAM = read_job_name(ctx->deck);
    read_header(ctx->deck, p, ctx->fixed, ctx->console(), ctx->iout(), ctx->iout2());
    bool first = true;
    for (int task = 0; task < 16; ++task) {
      read_task_group(ctx->deck, p);
      adjust_icsnon(p);
      if (first) {
        // A few events of the first task: the physics must cope with whatever the reader accepts.
        first = false;
        prepare_task(*ctx);
        for (int event = 0; event < 3; ++event) CASCAD(*ctx);
      }
      if (p.NEXTT0 != 1) break;
    }
  } catch (const InputError&) {
  } catch (const RunStop&) {
  }
}

}  // namespace velmo::fuzz
