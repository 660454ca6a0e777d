/*
 * Reads the deck the way a run does, task group by task group, and writes to `out` an account of
 * the header and of each task's energy and normalisation. If the deck is refused, it writes the
 * message that refused it instead. The normalisation shown for a task is the one
 * settle_normalisation leaves after the earlier tasks.
 */
#include "run/check.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "output/summary.hpp"
#include "run/context.hpp"
#include "run/errors.hpp"

namespace velmo {

namespace {

// %g keeps six significant digits and drops trailing zeros, so 56.0 prints as 56.
std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// Strips spaces at both ends only; a title of spaces alone gives an empty string.
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Indexed by the particle number t - 1 and by ICSNON - 1 respectively.
const char* const PARTICLES[] = {"neutrons", "protons", "alphas"};
const char* const NORMALISATIONS[] = {"Barashenkov systematics", "geometry (tallied)",
                                      "optical-model value of the deck", "Chatterjee systematics"};

void describe_header(const RunParams& p, const FixedSettings& fixed, std::ostream& out) {
  out << "job name: \"" << p.JOBNAM << "\" (output files \"" << p.JOBNAM << ".*\")\n";
  out << "title: " << trimmed(p.TITLE) << "\n";
  // Indexed by IPROJ - 1, so IPROJ is expected to be 1 to 3.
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
  // ISEL 1 lists the reactions by emitted n, p and a; ISEL 2 also gives the residual Z and A of
  // each.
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

}  // namespace

int check_deck(const std::filesystem::path& dir, std::ostream& out) {
  auto ctx = std::make_unique<RunContext>(out);
  // A deck that cannot be loaded is refused with status 1 before any parsing.
  if (!InputUnit::load(dir / "velmo.dat", "velmo.dat", ctx->deck)) {
    out << " ERROR: the input deck velmo.dat cannot be read in " << dir.string() << "\n";
    return 1;
  }
  RunParams& p = ctx->params;
  int tasks = 0;
  try {
    p.JOBNAM = read_job_name(ctx->deck);
    read_header(ctx->deck, p, ctx->fixed, ctx->console(), ctx->iout(), ctx->iout2());
    // Flushed so that whatever the header reading sent to the console comes before the account.
    ctx->console().flush();
    out << "velmo.dat in " << dir.string() << "\n";
    describe_header(p, ctx->fixed, out);
    // One pass per task group; the deck asks for another while NEXTT0 is 1.
    do {
      read_task_group(ctx->deck, p);
      // The same order as a run: ICSNON is adjusted, then the normalisation is settled, and that
      // choice carries into the next task.
      adjust_icsnon(p);
      settle_normalisation(p);
      ++tasks;
      out << "task " << tasks << ": T0 = " << num(p.T0) << " MeV, normalised by ";
      // Any ICSNON outside 1 to 4 is reported as none.
      if (p.ICSNON >= 1 && p.ICSNON <= 4)
        out << NORMALISATIONS[p.ICSNON - 1] << " (ICSNON " << p.ICSNON << ")";
      else
        out << "none (ICSNON 0)";
      if (p.IOPTIC == 1) out << ", optical-model cross-section " << num(p.CSOPTIC) << " b";
      out << "\n";
    } while (p.NEXTT0 == 1);
  } catch (const InputError& e) {
    ctx->console().flush();
    out << e.what() << "\n";
    out << "deck refused\n";
    return 1;
  } catch (const RunStop& e) {
    ctx->console().flush();
    out << "deck refused: " << e.what() << "\n";
    return 1;
  }
  out << "deck accepted: " << tasks << (tasks == 1 ? " task" : " tasks") << ", no event run\n";
  return 0;
}

}  // namespace velmo
