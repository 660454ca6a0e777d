/*
 * Judges a velmo.dat deck without running any event. judge_deck reads the job name, the header and
 * each task group into a private RunContext whose console and output units all write into string
 * streams. It prepares each task once per isotope of the --target mixture, and collects warnings
 * on carried-over normalisations, decimal commas and lines after the last task. A refusal arrives
 * as an InputError, carrying the deck reader's message, or as a RunStop, whose lines are taken
 * from the captured main-output or console stream. check_deck reads the file, prints the header
 * and each task through DeckAccount callbacks as they are judged, and turns the Verdict into text
 * and an exit status.
 */
#include "app/check.hpp"

#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "app/deck.hpp"
#include "app/driver.hpp"
#include "app/model_range.hpp"
#include "app/target.hpp"
#include "base/errors.hpp"
#include "execution/context.hpp"
#include "results/summary.hpp"

namespace velmo {

namespace {

// Formats with %g: at most six significant digits and no trailing zeros, so 14.0 prints "14" and
// 0.25 prints "0.25".
std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// Strips leading and trailing blanks only, not tabs; an all-blank string gives an empty one, e.g.
// "  Fe 56  " becomes "Fe 56".
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Indexed by spectrum kind minus one (1 neutrons, 2 protons, 3 alphas), the same numbering ISTORE
// and the angular blocks use.
const char* const PARTICLES[] = {"neutrons", "protons", "alphas"};
// Indexed by ICSNON minus one, for ICSNON 1 to 4.
const char* const NORMALISATIONS[] = {"Barashenkov systematics", "geometry (tallied)",
                                      "optical-model value of the deck", "Chatterjee systematics"};

// Runs from the header callback, after read_header has refused any IPROJ outside 1..3 and any
// IREAC outside 0..3, so both array lookups below stay in range.
void describe_header(const RunParams& p, const FixedSettings& fixed, std::ostream& out) {
  out << "job name: \"" << p.JOBNAM << "\" (output files \"" << p.JOBNAM << ".*\")\n";
  out << "title: " << trimmed(p.TITLE) << "\n";
  constexpr const char* projectiles[] = {"neutron", "proton", "alpha"};
  out << "projectile: " << projectiles[p.IPROJ - 1] << " (IPROJ " << p.IPROJ
      << "), target Z = " << num(p.ZT) << ", A = " << num(p.AT) << "\n";
  out << "events per task: " << p.KHIST0 << "\n";
  constexpr const char* tables[] = {
      "all events summed in one row", "a row per final state",
      "a row per final state and the lumped cross-sections",
      "a row per final state, the lumped cross-sections and the table of every final state's "
      "cross-section"};
  out << "reaction tables: IREAC " << p.IREAC << " (" << tables[p.IREAC]
      << "), normalisation asked ICSNON " << p.ICSNON << ", Coulomb-potential note "
      << (p.ICOUL == 1 ? "printed" : "not printed") << " (ICOUL " << p.ICOUL << ")\n";
  out << "density option INFDEN " << p.INFDEN
      << " (printed in .ful and .sho, no effect on the results), non-equilibrium triton and "
         "helium-3 term "
      << (p.INFDM == 1 ? "on (INFDEN + 10)" : "off") << "\n";
  // KZONESC 2 gives 33 zones and the other accepted values, 0 or 1, give 10, matching
  // read_header's rule that 0 means 1.
  out << "model: alpha clusters RALPHA " << num(p.RALPHA0) << " per nucleon from zone " << p.KZALF
      << ", level-density divisor ALDDIV " << num(p.ALDDIV) << " (a = A/" << num(p.ALDDIV)
      << "), pick-up probability PPICK " << num(p.PPICK) << ", " << (p.KZONESC == 2 ? 33 : 10)
      << " zones of the target density (KZONESC " << p.KZONESC << ")\n";
  out << "residual-nuclide library: " << (p.ILIB == 1 ? "yes" : "no") << "\n";
  // ISEL has already lost its +10 library flag here, so only 1 (emission numbers) or 2 (residual
  // nuclei) has a list to print.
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
  // ISTORE(0) is set only when at least one particle had an angular block, so this line and the
  // loop below never print together.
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
  // A name made only of dots and blanks, such as "..", is refused as well as an all-blank one.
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

// The normalisation a task would have as the first task of the deck: ICSNON as the header leaves
// it, changed only by the task's own optical-model value and energy.
int own_normalisation(const RunParams& p, int asked) {
  // Starts from a fresh RunParams holding only the header's ICSNON and this task's IREAC, IOPTIC,
  // T0 and IPROJ. No earlier task's settled choice can reach it, and the same two steps the task
  // loop uses then give the answer.
  RunParams q;
  q.IREAC = p.IREAC;
  q.ICSNON = asked;
  q.IOPTIC = p.IOPTIC;
  q.T0 = p.T0;
  q.IPROJ = p.IPROJ;
  adjust_icsnon(q);
  settle_normalisation(q);
  return q.ICSNON;
}

// ICSNON 0, the only accepted value outside 1..4, is named "none".
std::string normalisation_name(int icsnon) {
  return icsnon >= 1 && icsnon <= 4
             ? std::string(NORMALISATIONS[icsnon - 1]) + " (ICSNON " + std::to_string(icsnon) + ")"
             : "none (ICSNON 0)";
}

// Non-blank records after the last task, past a T0 of 0 that ends the run: the first one's line
// and their number.
std::pair<int, int> ignored_lines(InputUnit& deck) {
  // Runs after the last task group. A record holding a '.' in its first 80 columns that reads as
  // the real 0 is a run terminator and is consumed. Any other record is pushed back and counted:
  // no dot, a non-zero value, or a value that cannot be read. Example: the lines "0." then "abc"
  // give {line of "abc", 1}.
  std::string rec;
  if (deck.read_text(rec)) {
    bool terminator = false;
    if (rec.substr(0, 80).find('.') != std::string::npos) {
      deck.backspace();
      try {
        // Starts non-zero so that a read which throws leaves the record counted, not taken as a
        // terminator.
        float v = 1;
        deck.read_list("", v);
        terminator = v == 0;
      } catch (const InputError&) {
      }
    }
    if (!terminator) deck.backspace();
  }
  int first = 0, count = 0;
  while (deck.read_text(rec)) {
    // Lines of blanks, tabs or carriage returns are not counted.
    if (rec.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (first == 0) first = deck.line();
    ++count;
  }
  return {first, count};
}

// The text of a stream, without its last line end.
std::string lines_of(const std::ostringstream& s) {
  std::string t = s.str();
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

}  // namespace

Verdict judge_deck(std::string_view text, const DeckAccount& account, const Mixture* target,
                   const PhysicsModel& model) {
  // The console and every unit write into streams of their own, read only for a stop's message.
  std::ostringstream streams[1 + OutputFiles::NFILES];
  std::ostream* sinks[1 + OutputFiles::NFILES];
  for (int i = 0; i <= OutputFiles::NFILES; ++i) sinks[i] = &streams[i];
  std::ostringstream& console = streams[0];
  // Finds the stream of the main output unit: its position in OutputFiles::UNITS plus one, because
  // index 0 is the console. If IOUT is not in that list, the console stream is used.
  std::size_t ful_sink = 0;
  for (std::size_t i = 0; i < std::size(OutputFiles::UNITS); ++i)
    if (OutputFiles::UNITS[i] == FixedSettings{}.IOUT) ful_sink = 1 + i;
  const std::ostringstream& ful = streams[ful_sink];
  auto ctx = std::make_unique<RunContext>(console);
  // Captures every unit into the string streams, so no output file is opened while judging.
  ctx->out.capture(sinks);
  ctx->deck = InputUnit("velmo.dat", text);
  // Set before read_header, which resets FixedSettings but keeps the model it finds there.
  ctx->fixed.model = model;
  RunParams& p = ctx->params;
  Verdict v;
  // The task that first changed the normalisation for the tasks after it.
  int changed_by = 0;
  float changed_T0 = 0;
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
    v.title = p.TITLE;
    if (account.header) account.header(*ctx);
    // ICSNON as the header leaves it (forced to 1 for an alpha projectile); it is the starting
    // point own_normalisation measures each task against.
    const int asked = p.ICSNON;
    ctx->driver.task = 0;
    // Each deck task once per isotope of --target, as the run prepares them.
    const std::size_t isotopes = target ? target->isotopes.size() : 1;
    // One pass per deck task group, repeated while read_task_group sets NEXTT0 to 1 because
    // another task follows.
    do {
      ++ctx->driver.task;
      // The value this group enters with, which may carry over from an earlier task's settled
      // choice.
      const int before = p.ICSNON;
      read_task_group(ctx->deck, p, model);
      // Each isotope restarts from this copy, so no isotope inherits the previous one's target,
      // selection conversion or normalisation.
      const RunParams group = p;
      for (std::size_t k = 0; k < isotopes; ++k) {
        // Cleared for each isotope, so a stop's message holds only the lines of the task that
        // stopped.
        for (auto& s : streams) s.str(std::string());
        p = group;
        if (target)
          set_target(ctx->deck, lines, p, target->isotopes[k].Z, target->isotopes[k].A,
                     target->name, model);
        adjust_icsnon(p);
        prepare_task(*ctx);
        settle_normalisation(p);  // as the run does: the choice carries over to later tasks
        // Warnings and the record of the changing task are kept per deck task, from its first
        // isotope only.
        if (k == 0) {
          // Warns only after an earlier task has changed the normalisation, when this task's own
          // value would differ. Example: task 1 settles ICSNON from 2 to 1, so changed_by becomes
          // 1; task 2, whose own value is 2, is then warned that it is normalised by 1.
          if (const int own = own_normalisation(p, asked); own != p.ICSNON && changed_by > 0)
            v.warnings.push_back(
                "task " + std::to_string(ctx->driver.task) + " (T0 = " + num(p.T0) +
                " MeV) is normalised by " + normalisation_name(p.ICSNON) +
                ", carried over from task " + std::to_string(changed_by) +
                " (T0 = " + num(changed_T0) +
                " MeV); as the first task it would be normalised by " + normalisation_name(own) +
                ": a task's choice holds for the tasks after it (put the energies below 14 MeV "
                "last)");
          // Only the first task that moves ICSNON away from both its entering value and the
          // header's value is remembered.
          if (p.ICSNON != before && p.ICSNON != asked && changed_by == 0) {
            changed_by = ctx->driver.task;
            changed_T0 = p.T0;
          }
        }
        if (account.task) account.task(*ctx, ctx->driver.task);
      }
    } while (p.NEXTT0 == 1);
    v.tasks = ctx->driver.task;
    // Each number that a comma cut short during the reads gets a warning naming its line and how
    // it was read.
    for (const auto& split : ctx->deck.split_numbers())
      v.warnings.push_back("velmo.dat, line " + std::to_string(split.line) + ": \"" + split.text +
                           "\" is read as " + split.read +
                           " (a comma separates values; the rest of the line is ignored): write "
                           "a decimal point");
    if (const auto [first, count] = ignored_lines(ctx->deck); count > 0)
      v.warnings.push_back("velmo.dat, line " + std::to_string(first) + ": " +
                           std::to_string(count) + (count == 1 ? " line" : " lines") +
                           " after the last task (NEXTT0 0, or a T0 of 0) " +
                           (count == 1 ? "is" : "are") + " ignored");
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
  // Filled on refusal as well, from whatever of the parameters was read.
  v.models = models_of_target(p);
  return v;
}

int check_deck(const std::filesystem::path& dir, std::ostream& out, const Mixture* target,
               const PhysicsModel& model) {
  std::string text, why;
  // An unreadable file gets no Verdict: the reason is printed and the status is 1.
  if (!InputUnit::read_file(dir / "velmo.dat", text, &why)) {
    // The run's own words.
    out << " ERROR: the input deck velmo.dat in the folder \"" << dir.string()
        << "\" cannot be read: " << why << "\n";
    return 1;
  }
  DeckAccount account;
  account.header = [&](const RunContext& ctx) {
    out << "velmo.dat in " << dir.string() << "\n";
    describe_header(ctx.params, ctx.fixed, out);
    if (target) out << "--target" << mixture_account(*target).substr(7) << "\n";
  };
  // Holds the number of the last deck task reported, so isotopes of --target are not counted
  // separately.
  int tasks = 0;
  account.task = [&](const RunContext& ctx, int task) {
    tasks = task;
    const RunParams& p = ctx.params;
    out << "task " << task;
    if (target) out << " (" << nuclide_name(static_cast<int>(p.ZT), static_cast<int>(p.AT)) << ")";
    out << ": T0 = " << num(p.T0) << " MeV, normalised by " << normalisation_name(p.ICSNON);
    if (p.IOPTIC == 1) out << ", optical-model cross-section " << num(p.CSOPTIC) << " b";
    out << "\n";
  };
  const Verdict v = judge_deck(text, account, target, model);
  // Printed whether the deck is accepted or refused.
  if (!v.models.empty()) out << "models: " << v.models << "\n";
  if (!v.accepted) {
    if (!v.message.empty()) out << v.message << "\n";
    out << "deck refused" << (v.stop.empty() ? "" : ": " + v.stop) << "\n";
    return 1;
  }
  for (const std::string& w : v.warnings) out << "warning: " << w << "\n";
  out << "deck accepted: " << tasks << (tasks == 1 ? " task" : " tasks") << ", no event run\n";
  return 0;
}

}  // namespace velmo
