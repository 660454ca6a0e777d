#include "app/check.hpp"

#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "results/summary.hpp"
#include "execution/context.hpp"
#include "app/deck.hpp"
#include "app/driver.hpp"
#include "app/target.hpp"
#include "base/errors.hpp"

namespace velmo {

namespace {

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

const char* const PARTICLES[] = {"neutrons", "protons", "alphas"};
const char* const NORMALISATIONS[] = {"Barashenkov systematics", "geometry (tallied)",
                                      "optical-model value of the deck", "Chatterjee systematics"};

void describe_header(const RunParams& p, const FixedSettings& fixed, std::ostream& out) {
  out << "job name: \"" << p.JOBNAM << "\" (output files \"" << p.JOBNAM << ".*\")\n";
  out << "title: " << trimmed(p.TITLE) << "\n";
  constexpr const char* projectiles[] = {"neutron", "proton", "alpha"};
  out << "projectile: " << projectiles[p.IPROJ - 1] << " (IPROJ " << p.IPROJ
      << "), target Z = " << num(p.ZT) << ", A = " << num(p.AT) << "\n";
  out << "events per task: " << p.KHIST0 << "\n";
  out << "reaction tables: IREAC " << p.IREAC << ", normalisation asked ICSNON " << p.ICSNON
      << ", Coulomb potential for inverse reactions " << (p.ICOUL == 1 ? "on" : "off")
      << ", level densities INFDEN " << p.INFDEN
      << ", non-equilibrium clusters " << (p.INFDM == 1 ? "on" : "off") << "\n";
  out << "model: RALPHA " << num(p.RALPHA0) << ", level-density divisor " << num(p.ALDDIV)
      << ", pick-up probability " << num(p.PPICK) << ", alpha clusters from zone " << p.KZALF
      << ", zone scheme " << p.KZONESC << "\n";
  out << "residual-nuclide library: " << (p.ILIB == 1 ? "yes" : "no") << "\n";
  if (p.ISEL == 1 || p.ISEL == 2) {
    out << "selected reactions (" << p.NSEL << "):";
    for (int r = 1; r <= p.NSEL; ++r) {
      out << (r > 1 ? "," : "") << " (" << p.NSELN(r) << "n " << p.NSELP(r) << "p " << p.NSELA(r)
          << "a)";
      if (p.ISEL == 2) out << " -> Z = " << num(p.ZSEL(r)) << ", A = " << num(p.ASEL(r));
    }
    out << "\n";
  } else {
    out << "selected reactions: none\n";
  }
  if (p.ISTORE(0) != 1) out << "spectra: none stored\n";
  for (int t = 1; t <= 3; ++t) {
    if (p.ISTORE(t) != 1) continue;
    out << "spectra of " << PARTICLES[t - 1] << ": angles (degrees)";
    for (int w = 1; w <= fixed.NANGDD; ++w) out << " " << num(p.ANGDD(w, t));
    out << "; energy windows (MeV)";
    for (int v = 1; v <= fixed.NWIN; ++v)
      out << " " << num(p.THLO(v, t)) << "-" << num(p.THHI(v, t));
    out << "\n";
  }
}

// A job name that cannot name files of this folder: blank, dots only, or holding '/' or a
// control character.
bool unusable_job_name(const std::string& name) {
  const std::size_t last = name.find_last_not_of(' ');
  if (last == std::string::npos) return true;
  if (name.find_first_not_of(". ") == std::string::npos) return true;
  for (char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// The job name for a message: control characters as '?'.
std::string printable(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return s;
}

// The text of a stream, without its last line end.
std::string lines_of(const std::ostringstream& s) {
  std::string t = s.str();
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

}  // namespace

Verdict judge_deck(std::string_view text, const DeckAccount& account, const Mixture* target) {
  // The console and every unit write into streams of their own, read only for a stop's message.
  std::ostringstream streams[1 + 9];
  std::ostream* const sinks[1 + 9] = {&streams[0], &streams[1], &streams[2], &streams[3],
                                      &streams[4], &streams[5], &streams[6], &streams[7],
                                      &streams[8], &streams[9]};
  std::ostringstream& console = streams[0];
  std::size_t ful_sink = 0;
  for (std::size_t i = 0; i < std::size(OutputFiles::UNITS); ++i)
    if (OutputFiles::UNITS[i] == FixedSettings{}.IOUT) ful_sink = 1 + i;
  const std::ostringstream& ful = streams[ful_sink];
  auto ctx = std::make_unique<RunContext>(console);
  ctx->out.capture(sinks);
  ctx->deck = InputUnit("velmo.dat", text);
  RunParams& p = ctx->params;
  Verdict v;
  try {
    p.JOBNAM = read_job_name(ctx->deck);
    if (unusable_job_name(p.JOBNAM)) {
      v.accepted = false;
      v.message = " ERROR in velmo.dat, line 1: the job name \"" + printable(p.JOBNAM) +
                  "\" names the output files: it must hold a character other than blanks and "
                  "dots, and no '/' or control character";
      return v;
    }
    HeaderLines lines;
    read_header(ctx->deck, p, ctx->fixed, ctx->console(), ctx->iout(), ctx->iout2(), &lines);
    if (account.header) account.header(*ctx);
    ctx->driver.task = 0;
    // Each deck task once per isotope of --target, as the run prepares them.
    const std::size_t isotopes = target ? target->isotopes.size() : 1;
    do {
      ++ctx->driver.task;
      read_task_group(ctx->deck, p);
      const RunParams group = p;
      for (std::size_t k = 0; k < isotopes; ++k) {
        for (auto& s : streams) s.str(std::string());
        p = group;
        if (target)
          set_target(ctx->deck, lines, p, target->isotopes[k].Z, target->isotopes[k].A,
                     target->name);
        adjust_icsnon(p);
        prepare_task(*ctx);
        settle_normalisation(p);  // as the summary does: the choice carries over to later tasks
        if (account.task) account.task(*ctx, ctx->driver.task);
      }
    } while (p.NEXTT0 == 1);
  } catch (const InputError& e) {
    v.accepted = false;
    v.message = e.what();
  } catch (const RunStop& e) {
    v.accepted = false;
    v.stop = e.what();
    // The stopping routine's lines: in the main output, or on the console when it wrote none
    // there.
    v.message = !ful.str().empty() ? lines_of(ful) : lines_of(console);
    if (v.message.empty()) v.message = " The run stopped: " + v.stop;
  }
  return v;
}

int check_deck(const std::filesystem::path& dir, std::ostream& out, const Mixture* target) {
  std::string text;
  if (!InputUnit::read_file(dir / "velmo.dat", text)) {
    out << " ERROR: the input deck velmo.dat cannot be read in " << dir.string() << "\n";
    return 1;
  }
  DeckAccount account;
  account.header = [&](const RunContext& ctx) {
    out << "velmo.dat in " << dir.string() << "\n";
    describe_header(ctx.params, ctx.fixed, out);
    if (target) out << "--target" << mixture_account(*target).substr(7) << "\n";
  };
  int tasks = 0;
  account.task = [&](const RunContext& ctx, int task) {
    tasks = task;
    const RunParams& p = ctx.params;
    out << "task " << task;
    if (target) out << " (" << nuclide_name(static_cast<int>(p.ZT), static_cast<int>(p.AT)) << ")";
    out << ": T0 = " << num(p.T0) << " MeV, normalised by ";
    if (p.ICSNON >= 1 && p.ICSNON <= 4)
      out << NORMALISATIONS[p.ICSNON - 1] << " (ICSNON " << p.ICSNON << ")";
    else
      out << "none (ICSNON 0)";
    if (p.IOPTIC == 1) out << ", optical-model cross-section " << num(p.CSOPTIC) << " b";
    out << "\n";
  };
  const Verdict v = judge_deck(text, account, target);
  if (!v.accepted) {
    if (!v.message.empty()) out << v.message << "\n";
    out << "deck refused" << (v.stop.empty() ? "" : ": " + v.stop) << "\n";
    return 1;
  }
  out << "deck accepted: " << tasks << (tasks == 1 ? " task" : " tasks") << ", no event run\n";
  return 0;
}

}  // namespace velmo
