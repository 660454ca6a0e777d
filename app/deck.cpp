/*
 * Reads velmo.dat's records in their fixed order and refuses any out-of-range value through
 * InputUnit::refuse, naming the line where it was read. read_job_name comes first, then
 * read_header for records 2 to 7, then read_task_group once per task while NEXTT0 is 1.
 * read_header resets FixedSettings apart from the model and can hand back the lines of records 3,
 * 5 and 7 for later refusals. set_target re-applies the header's target rules for a --target
 * isotope, and adjust_icsnon applies the normalisation fallbacks for each task. The +10 flags
 * packed into ISEL and INFDEN are split off into ILIB and INFDM.
 */
#include "app/deck.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/model_range.hpp"
#include "base/errors.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

// Cuts or pads to exactly n columns, e.g. "FE" becomes "FE" followed by six blanks for n = 8.
std::string columns(const std::string& rec, std::size_t n) {
  std::string s = rec.substr(0, n);
  s.resize(n, ' ');
  return s;
}

const char* const kSelectedNumbers =
    "numbers of emitted neutrons, protons and alphas from -1000 to 1000";
const char* const kSelectedResidual =
    "a residual nucleus with a charge and mass number from -1000 to 1000";

// A list whose 100th entry does not end it: the stopping routine's line, then the refusal that
// names the file, the line and what is allowed.
[[noreturn]] void stop_selection_overflow(const InputUnit& deck, const Format& f,
                                          const char* entries, const char* none,
                                          const FixedSettings& fixed, Printer& iout,
                                          Printer& iout2) {
  // The stopping routine's line goes to the second output only when IOUT2 is enabled.
  iout.write(f);
  if (fixed.IOUT2 != 0) iout2.write(f);
  deck.refuse(deck.line(),
              std::string("a list of at most 100 ") + entries +
                  ", its last entry marked by a negative number (or " + none + " for none)",
              "its 100th entry does not end it");
}

// Selection list of emitted-particle numbers (ISEL = 1).
void read_emission_list(InputUnit& deck, RunParams& p, const FixedSettings& fixed, Printer& iout,
                        Printer& iout2) {
  // Each triple is stored as absolute values. A triple with a negative entry is the last one. A
  // triple of zeros also ends the list and turns selection off, and it is checked first. Example:
  // "1 0 0" then "2 1 -1" gives NSEL 2, with (2, 1, 1) second; "0 0 0" alone gives ISEL 0.
  for (int i = 1;; ++i) {
    if (i > MAXSEL)
      stop_selection_overflow(deck, "(1X,' SUBR INSEP.  NUMBER OF REACTIONS REQUIRED > 100')"_f,
                              "selected reactions", "0 0 0", fixed, iout, iout2);
    int n = 0, pr = 0, a = 0;
    deck.read_list("a selected reaction: three integers (emitted neutrons, protons, alphas)", n, pr,
                   a);
    // Widened before abs so that the most negative int cannot overflow.
    if (std::max({std::abs(static_cast<long long>(n)), std::abs(static_cast<long long>(pr)),
                  std::abs(static_cast<long long>(a))}) > MAXSELVAL)
      deck.refuse(deck.line(), kSelectedNumbers,
                  short_number(n) + " " + short_number(pr) + " " + short_number(a));
    p.NSELN(i) = std::abs(n);
    p.NSELP(i) = std::abs(pr);
    p.NSELA(i) = std::abs(a);
    p.NSEL = i;
    if (std::abs(n) + std::abs(pr) + std::abs(a) == 0) {
      p.ISEL = 0;
      return;
    }
    if (n < 0 || pr < 0 || a < 0) return;
  }
}

// Selection list of residual nuclides (ISEL = 2); converted after record 7.
void read_residual_list(InputUnit& deck, RunParams& p, const FixedSettings& fixed, Printer& iout,
                        Printer& iout2) {
  for (int i = 1;; ++i) {
    if (i > MAXSEL)
      stop_selection_overflow(deck, "(1X,'SUBR INSEP2. NUMBER OF REACTIONS REQUIRED >  100')"_f,
                              "selected residual nuclei", "0 0", fixed, iout, iout2);
    float z = 0, a = 0;
    deck.read_list("a selected residual nucleus: two reals (charge, mass number)", z, a);
    if (std::max(std::abs(z), std::abs(a)) > static_cast<float>(MAXSELVAL))
      deck.refuse(deck.line(), kSelectedResidual, short_number(z) + " " + short_number(a));
    p.ZSEL(i) = std::abs(z);
    p.ASEL(i) = std::abs(a);
    p.NSEL = i;
    if (z == 0 && a == 0) {
      p.ISEL = 0;
      return;
    }
    if (z < 0 || a < 0) return;
  }
}

// Column 1 decides what comes next: N, P or A opens a two-line block of nine angles and five
// energy windows for that particle. Any other character is record 5, which is pushed back for its
// own read. A repeated letter overwrites the earlier block of that particle.
void read_angular_blocks(InputUnit& deck, RunParams& p, Printer& console) {
  p.ISTORE.fill(0);
  for (;;) {
    std::string c;
    deck.read_formatted("(A1)"_f,
                        "record 5 (RALPHA ALDDIV PPICK KZALF KZONESC) or an angular block", c);
    int k = c == "N" ? 1 : c == "P" ? 2 : c == "A" ? 3 : 0;
    deck.backspace();
    if (k == 0) break;
    p.ISTORE(k) = 1;
    float ang[9] = {};
    deck.read_formatted("(1X,9F6.1)"_f, "nine angles in degrees, format (1X,9F6.1)",
                        std::span<float>(ang));
    float win[10] = {};
    deck.read_formatted("(1X,5(F6.1,1X,F5.1))"_f,
                        "five energy windows in MeV, format (1X,5(F6.1,1X,F5.1))",
                        std::span<float>(win));
    for (float a : ang)
      if (!(a >= 0.0f && a <= 180.0f))
        deck.refuse(deck.line() - 1, "emission angles from 0 to 180 degrees",
                    "an angle of " + short_number(a));
    for (int i = 1; i <= 9; ++i) p.ANGDD(i, k) = ang[i - 1];
    for (int i = 1; i <= 5; ++i) {
      const float lo = win[2 * i - 2], hi = win[2 * i - 1];
      // A window whose upper bound is at most its lower one is an accepted empty window. Only a
      // non-empty window narrower than WINDOW_MIN_WIDTH, or a bound outside 0..T0MAX, is refused.
      if (!(lo >= 0.0f && lo <= T0MAX && hi >= 0.0f && hi <= T0MAX) ||
          (hi > lo && hi - lo < WINDOW_MIN_WIDTH))
        deck.refuse(deck.line(),
                    "energy windows with bounds from 0 to " + short_number(T0MAX) +
                        " MeV, each at least " + short_number(WINDOW_MIN_WIDTH) +
                        " MeV wide or empty (its upper bound at most its lower)",
                    "the window " + short_number(lo) + " to " + short_number(hi) + " MeV");
      p.THLO(i, k) = lo;
      p.THHI(i, k) = hi;
    }
  }
  if (p.ISTORE(1) == 1 || p.ISTORE(2) == 1 || p.ISTORE(3) == 1) {
    p.ISTORE(0) = 1;
  } else {
    console.write(
        "(1X,60('*'),/,1X,10X,'Characteritics of secondary particl','es are not stored',/,1X,60('*'))"_f);
  }
}

// Residual nuclides of the selection list become numbers of emitted neutrons and protons.  A
// residual with more neutrons or protons than the compound nucleus gets a negative number, which
// no event matches: rounded down, as the others, not towards zero (-0.99 became 0, another
// residual's count).
void convert_residual_list(RunParams& p) {
  // The compound nucleus is the target plus the projectile: an alpha adds 2 to Z and 4 to A, a
  // proton 1 and 1, a neutron 0 and 1. Example: proton on Z 26, A 56 gives 27 and 57; a residual
  // of Z 25, A 54 gives dz 2 and da 3, so NSELP = floor(2.01) = 2 and NSELN = floor(3.01 - 2) = 1.
  float zc = p.IPROJ == 3 ? p.ZT + 2.0f : p.ZT + static_cast<float>(p.IPROJ - 1);
  float ac = p.IPROJ == 3 ? p.AT + 4.0f : p.AT + 1.0f;
  for (int i = 1; i <= p.NSEL; ++i) {
    float dz = zc - p.ZSEL(i);
    float da = ac - p.ASEL(i);
    // The 0.01 keeps a float difference such as 1.9999 from dropping to 1.
    p.NSELP(i) = static_cast<int>(std::floor(dz + 0.01f));
    p.NSELN(i) = static_cast<int>(std::floor((da + 0.01f) - dz));
    p.NSELA(i) = 0;
  }
}

// The header's rules on the target ZT, AT (record 7): a nucleus, inside the model's range, that
// RALPHA (record 5) and INFDEN (record 3) suit, in this order; `given` opens the value found when
// --target chose the target.
void check_target(const InputUnit& deck, const HeaderLines& at, const RunParams& p,
                  const std::string& given, const PhysicsModel& model) {
  // Written as a negation, so a NaN charge or mass is refused as well.
  if (!(p.ZT >= 0.0f && p.AT > 0.0f && p.ZT <= p.AT))
    deck.refuse(at.rec7, "a target charge ZT from 0 to its mass number AT, and AT above 0",
                given + "ZT = " + short_number(p.ZT) + " and AT = " + short_number(p.AT));
  // A target the model cannot compute is refused for that, whatever RALPHA and INFDEN say.
  if (const std::string outside = target_outside_model(p, model); !outside.empty())
    deck.refuse(at.rec7,
                model.improved ? "a target inside the improved model's range"
                               : "a target inside the model's range",
                given + outside + "; " + model_range(model));
  // Alpha clusters take two protons and two neutrons each: no more than the target holds.
  const float clustered = 2.0f * p.RALPHA * p.AT;
  if (!(p.RALPHA >= 0 && clustered <= p.ZT && clustered <= p.AT - p.ZT))
    deck.refuse(at.rec5,
                "RALPHA from 0 to min(ZT, AT - ZT)/(2 AT), so that the alpha clusters hold no more "
                "protons and neutrons than the target",
                given + "RALPHA = " + short_number(p.RALPHA));
  // INFDEN has lost its +10 by now, so the message rebuilds the value the deck gave from INFDM.
  if (p.INFDEN == 2 && p.AT > 219.0f)
    deck.refuse(at.rec3,
                p.INFDM == 1 ? "INFDEN = 11 for a target above A = 219 (the density option 2 "
                               "ends there)"
                             : "INFDEN = 1 for a target above A = 219 (the zone scheme 2 ends "
                               "there)",
                given + "INFDEN = " + (p.INFDM == 1 ? "12" : "2") +
                    " with AT = " + short_number(p.AT));
}

}  // namespace

std::string read_job_name(InputUnit& deck) {
  std::string name;
  deck.read_formatted("(A8)"_f, "record 1 (the job name, columns 1-8)", name);
  return columns(name, 8);
}

void read_header(InputUnit& deck, RunParams& p, FixedSettings& fixed, Printer& console,
                 Printer& iout, Printer& iout2, HeaderLines* lines) {
  // Kept across the reset below, which would otherwise drop the model that check and run chose.
  const PhysicsModel model = fixed.model;
  fixed = FixedSettings{};
  fixed.model = model;
  std::string t[9];
  deck.read_formatted("(9A8)"_f, "record 2 (the title, columns 1-72)", t[0], t[1], t[2], t[3], t[4],
                      t[5], t[6], t[7], t[8]);
  p.TITLE.clear();
  for (const auto& s : t) p.TITLE += s;

  deck.read_list("record 3: six integers IREAC ICSNON IPROGR ICOUL INFDEN ISEL", p.IREAC, p.ICSNON,
                 p.IPROGR, p.ICOUL, p.INFDEN, p.ISEL);
  const int line3 = deck.line();
  if (p.IREAC < 0 || p.IREAC > 3)
    deck.refuse(line3, "IREAC from 0 to 3", "IREAC = " + short_number(p.IREAC));
  if (p.INFDEN != 1 && p.INFDEN != 2 && p.INFDEN != 11 && p.INFDEN != 12)
    deck.refuse(line3, "INFDEN 1, 2, 11 or 12", "INFDEN = " + short_number(p.INFDEN));
  // Example: 11 passes, giving ILIB 1 and ISEL 1; 3 fails because 3 % 10 > 2, and 13 fails because
  // it is above 12.
  if (p.ISEL < 0 || p.ISEL % 10 > 2 || p.ISEL > 12)
    deck.refuse(line3, "ISEL 0, 1, 2, 10, 11 or 12", "ISEL = " + short_number(p.ISEL));
  p.ILIB = p.ISEL >= 10 ? 1 : 0;
  if (p.ISEL >= 10) p.ISEL -= 10;
  if (p.ISEL == 1) read_emission_list(deck, p, fixed, iout, iout2);
  if (p.ISEL == 2) read_residual_list(deck, p, fixed, iout, iout2);
  // INFDEN is split the same way as ISEL: 12 gives INFDM 1 and INFDEN 2.
  p.INFDM = p.INFDEN >= 10 ? 1 : 0;
  if (p.INFDEN >= 10) p.INFDEN -= 10;

  read_angular_blocks(deck, p, console);

  deck.read_list("record 5: RALPHA ALDDIV PPICK (reals) KZALF KZONESC (integers)", p.RALPHA,
                 p.ALDDIV, p.PPICK, p.KZALF, p.KZONESC);
  const int line5 = deck.line();
  if (!(p.ALDDIV >= ALDDIV_MIN && p.ALDDIV <= ALDDIV_MAX))
    deck.refuse(line5,
                "a level-density divisor ALDDIV (a = A/ALDDIV) from " + short_number(ALDDIV_MIN) +
                    " to " + short_number(ALDDIV_MAX) +
                    " (below, the level densities overflow; the summary shows it in four columns)",
                "ALDDIV = " + short_number(p.ALDDIV));
  if (!(p.PPICK >= 0 && p.PPICK <= 1))
    deck.refuse(line5, "a pick-up probability PPICK from 0 to 1",
                "PPICK = " + short_number(p.PPICK));
  if (p.KZONESC < 0 || p.KZONESC > 2)
    deck.refuse(line5, "a zone scheme KZONESC 1 (10 zones) or 2 (33 zones), 0 meaning 1",
                "KZONESC = " + short_number(p.KZONESC));
  p.RALPHA0 = p.RALPHA;
  // Cannot divide by zero, because ALDDIV has just been limited to ALDDIV_MIN..ALDDIV_MAX.
  p.XPARAM = 1.0f / p.ALDDIV;
  fixed.IBOND = 3;
  fixed.PARALP = fixed.PARPRO = 1.0f;

  deck.read_list("record 6: KHIST (the number of events, an integer)", p.KHIST);
  if (p.KHIST < 1)
    deck.refuse(deck.line(), "a number of events KHIST of at least 1",
                "KHIST = " + short_number(p.KHIST));
  p.KHIST0 = p.KHIST;

  deck.read_list("record 7: IPROJ (integer) ZT AT (reals)", p.IPROJ, p.ZT, p.AT);
  if (p.IPROJ < 1 || p.IPROJ > 3)
    deck.refuse(deck.line(), "IPROJ 1 (neutron), 2 (proton) or 3 (alpha)",
                "IPROJ = " + short_number(p.IPROJ));
  const int line7 = deck.line();
  if (lines) *lines = {line3, line5, line7};
  check_target(deck, {line3, line5, line7}, p, {}, fixed.model);
  // Forced before the range check below, so any ICSNON the deck gives for an alpha projectile is
  // accepted.
  if (p.IPROJ == 3) p.ICSNON = 1;
  bool icsnon_ok = (p.ICSNON >= 1 && p.ICSNON <= 4) || (p.ICSNON == 0 && p.IREAC > 1);
  if (!icsnon_ok)
    deck.refuse(line3, "ICSNON from 1 to 4 (0 only with IREAC above 1)",
                "ICSNON = " + short_number(p.ICSNON));
  // Needs IPROJ, ZT and AT from record 7, so it runs only after that record has been read and
  // checked.
  if (p.ISEL == 2) convert_residual_list(p);
}

// After T0 there are three cases. With only blank lines left, this is the last task. A next record
// with a '.' in its first 80 columns is the next task's T0: it is read only to set NEXTT0 (0 when
// it reads as 0) and then pushed back for the next call. Otherwise IOPTIC, an optional CSOPTIC and
// NEXTT0 are read as their own values.
void read_task_group(InputUnit& deck, RunParams& p, const PhysicsModel& model) {
  // Each task starts from the header's RALPHA, whatever the previous task left in it.
  p.RALPHA = p.RALPHA0;
  deck.read_list("the incident energy T0 of a task (a real)", p.T0);
  if (!(p.T0 >= T0MIN && p.T0 <= T0MAX))
    deck.refuse(deck.line(),
                "an incident energy T0 from " + short_number(T0MIN) + " to " + short_number(T0MAX) +
                    " MeV",
                "T0 = " + short_number(p.T0) + "; " + model_range(model));
  p.IOPTIC = 0;
  p.NEXTT0 = 0;
  // Only blank lines left (or none): this is the last task.
  if (deck.rest_is_blank()) {
    deck.skip_to_end();
    return;
  }
  std::string rec;
  deck.read_text(rec);
  if (columns(rec, 80).find('.') != std::string::npos) {
    deck.backspace();
    float v = 0;
    deck.read_list("the incident energy T0 of the next task (a real)", v);
    p.NEXTT0 = v != 0 ? 1 : 0;
    deck.backspace();
    return;
  }
  deck.backspace();
  deck.read_list("IOPTIC (an integer: 1 when an optical-model cross-section follows)", p.IOPTIC);
  if (p.IOPTIC != 0 && p.IOPTIC != 1)
    deck.refuse(deck.line(),
                "IOPTIC 0 (no optical-model cross-section) or 1 (CSOPTIC follows on the line)",
                "IOPTIC = " + short_number(p.IOPTIC));
  if (p.IOPTIC == 1) {
    deck.read_list("CSOPTIC (the optical-model nonelastic cross-section in barn, a real)",
                   p.CSOPTIC);
    if (!(p.CSOPTIC >= 0.0f && p.CSOPTIC <= CSOPTIC_MAX))
      deck.refuse(deck.line(),
                  "an optical-model cross-section CSOPTIC from 0 to " + short_number(CSOPTIC_MAX) +
                      " barn (every result is proportional to it)",
                  "CSOPTIC = " + short_number(p.CSOPTIC));
  }
  deck.read_list("NEXTT0 (an integer: 1 when another task follows)", p.NEXTT0);
  if (p.NEXTT0 != 0 && p.NEXTT0 != 1)
    deck.refuse(deck.line(), "NEXTT0 0 (the last task) or 1 (another task follows)",
                "NEXTT0 = " + short_number(p.NEXTT0));
}

void set_target(const InputUnit& deck, const HeaderLines& lines, RunParams& p, int Z, int A,
                const std::string& given, const PhysicsModel& model) {
  p.ZT = static_cast<float>(Z);
  p.AT = static_cast<float>(A);
  check_target(deck, lines, p, "--target " + given + " gives ", model);
  // The residual list is converted again, because its neutron and proton numbers depend on the new
  // ZT and AT.
  if (p.ISEL == 2) convert_residual_list(p);
}

// Example: IREAC 2 with ICSNON 0 becomes 1; ICSNON 3, the deck's optical-model value, becomes 1
// for a task without IOPTIC 1, which has no CSOPTIC.
void adjust_icsnon(RunParams& p) {
  if (p.IREAC > 1 && p.ICSNON == 0) p.ICSNON = 1;
  if (p.ICSNON == 3 && p.IOPTIC == 0) p.ICSNON = 1;
}

}  // namespace velmo
