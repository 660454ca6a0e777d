/*
 * Checks how the input deck is read. read_job_name and read_header fill RunParams and
 * FixedSettings from the leading records, then read_task_group reads one incident-energy group at
 * a time until NEXTT0 is not 1. The helpers build decks from a fixed skeleton in which only record
 * 3, the optional selection list or angular blocks, record 7 and the task lines vary. Accepted
 * decks are checked field by field. Refused ones must throw InputError whose message names
 * velmo.dat, the line and the offending value, and the text sent to the console and the two output
 * units is captured and compared too.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/deck.hpp"
#include "base/errors.hpp"

namespace velmo {
namespace {

// A deck's header read into fresh parameters, with the text each unit received.
struct Header {
  RunParams p;
  FixedSettings fixed;
  std::ostringstream console_text, iout_text, iout2_text;
  // Each Printer takes the address of a string stream declared above it, so the stream is already
  // constructed when its Printer is; keep the streams before the printers.
  Printer console{&console_text}, iout{&iout_text}, iout2{&iout2_text};
  // Declared last and the only member set in the initializer list; the constructor body then
  // consumes it from its first line.
  InputUnit deck;

  explicit Header(const std::string& text) : deck("velmo.dat", text) {
    p.JOBNAM = read_job_name(deck);
    read_header(deck, p, fixed, console, iout, iout2);
  }
};

// Records 1 to 3 of a deck, then `middle` (selection list, angular blocks), then records 5 to 7.
std::string deck(const std::string& rec3, const std::string& middle = "",
                 const std::string& rec7 = "2 26. 56.", const std::string& tasks = "20.0\n") {
  return "job1\nA test deck\n" + rec3 + "\n" + middle + "0.05 10. 0.1 2 1\n1000\n" + rec7 + "\n" +
         tasks;
}

// An angular block of neutrons whose first energy window is `first` (columns 1-13).
std::string window(const std::string& first) {
  // The second line holds ten bounds, five windows of lower and upper energy; `first` supplies the
  // first two in its 13 columns and the fixed tail the other eight.
  return "N  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0\n" + first +
         "   5.0  10.0  10.0  20.0  20.0  40.0  40.0  80.0\n";
}

// The exact console text for a header without an angular block; it is compared byte for byte, so
// its wording and the 60 asterisks on each side must stay as the program prints them.
const std::string kNotice = [] {
  std::string s(" ");
  s.append(60, '*');
  s += "\n           Characteritics of secondary particles are not stored\n ";
  s.append(60, '*');
  return s + "\n";
}();

TEST(DeckHeader, RecordsAndFixedSettings) {
  // Record 3 gives INFDEN 11 and ISEL 12, and the assertions below expect them split into INFDEN 1
  // with INFDM 1 and ISEL 2 with ILIB 1.
  Header h(deck("1 1 1 0 11 12", "26 55\n-25 55\n"));
  EXPECT_EQ(h.p.JOBNAM, "job1    ");
  EXPECT_EQ(h.p.TITLE, "A test deck" + std::string(61, ' '));
  EXPECT_EQ(h.p.ILIB, 1);
  EXPECT_EQ(h.p.ISEL, 2);
  EXPECT_EQ(h.p.INFDM, 1);
  EXPECT_EQ(h.p.INFDEN, 1);
  EXPECT_FLOAT_EQ(h.p.XPARAM, 0.1f);
  EXPECT_EQ(h.p.KZONESC, 1);
  EXPECT_EQ(h.p.KHIST0, 1000);
  // IOUT 8 and IBOND 3 come from FixedSettings, not from any record of the deck.
  EXPECT_EQ(h.fixed.IOUT, 8);
  EXPECT_EQ(h.fixed.IBOND, 3);
  EXPECT_EQ(h.console_text.str(), kNotice);  // no angular block
  // Residuals of p + Fe-56: 26 55 is one neutron and one proton, 25 55 two protons.
  ASSERT_EQ(h.p.NSEL, 2);
  EXPECT_EQ(h.p.NSELN(1), 1);
  EXPECT_EQ(h.p.NSELP(1), 1);
  EXPECT_EQ(h.p.NSELN(2), 0);
  EXPECT_EQ(h.p.NSELP(2), 2);
}

TEST(DeckHeader, ResidualListForAnAlphaProjectile) {
  // An alpha on Fe-56 makes a compound of Z 28 and A 60; the residual 26 56 has lost 2 protons out
  // of 4 nucleons, so 2 neutrons and 2 protons, as NSELN and NSELP must hold.
  Header h(deck("1 1 0 0 1 2", "-26 56\n", "3 26. 56."));
  EXPECT_EQ(h.p.ICSNON, 1);  // forced for alphas
  EXPECT_EQ(h.p.ISEL, 2);    // a negative value marks the last entry
  EXPECT_EQ(h.p.NSEL, 1);
  EXPECT_EQ(h.p.NSELN(1), 2);
  EXPECT_EQ(h.p.NSELP(1), 2);
}

TEST(DeckHeader, EmissionLists) {
  struct Case {
    const char* list;
    // Each case is an ISEL 1 list of emitted neutrons, protons and alphas, and last_a is the alpha
    // count stored for the final entry, so the -1 that ends the first list is stored as 1. A 0 0 0
    // entry after a real one still turns the selection off but is counted, giving NSEL 2.
    int isel, nsel, last_a;
  } cases[] = {
      {"2 1 0\n1 0 -1\n", 1, 2, 1},  // a negative sign ends the list
      {"0 0 0\n", 0, 1, 0},          // a first entry of zeros turns the selection off
      {"1 0 0\n0 0 0\n", 0, 2, 0},
  };
  for (const auto& c : cases) {
    Header h(deck("1 1 0 0 1 1", c.list));
    EXPECT_EQ(h.p.ISEL, c.isel) << c.list;
    EXPECT_EQ(h.p.NSEL, c.nsel) << c.list;
    EXPECT_EQ(h.p.NSELA(h.p.NSEL), c.last_a) << c.list;
  }
}

// Two blocks, neutrons and alphas, each an angle line and an energy-window line; either order must
// fill the same arrays, and the console notice must not appear because a block was given.
TEST(DeckHeader, AngularBlocksInAnyOrder) {
  const std::string n =
      "N  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0\n"
      "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0  80.0\n";
  const std::string a =
      "A   200   300   400   500   600   700   800   900  1000\n"
      "    5.0  10.0  10.0  20.0  20.0  30.0  30.0  40.0  40.0  99.9\n";
  Header na(deck("1 1 0 0 1 0", n + a));
  Header an(deck("1 1 0 0 1 0", a + n));
  for (Header* h : {&na, &an}) {
    EXPECT_EQ(h->console_text.str(), "");
    EXPECT_EQ(h->p.ISTORE(0), 1);
    EXPECT_EQ(h->p.ISTORE(1), 1);
    EXPECT_EQ(h->p.ISTORE(2), 0);
    EXPECT_EQ(h->p.ISTORE(3), 1);
    // The last of the nine neutron angles.
    EXPECT_FLOAT_EQ(h->p.ANGDD(9, 1), 165.0f);
    EXPECT_FLOAT_EQ(h->p.ANGDD(1, 3), 20.0f);  // F6.1 without a point: one implied decimal
    // The fifth window's lower bound, the ninth value on the neutron energy line.
    EXPECT_FLOAT_EQ(h->p.THLO(5, 1), 40.0f);
    EXPECT_FLOAT_EQ(h->p.THHI(5, 3), 99.9f);
    // KHIST0 is still 1000, so the four block lines were consumed and the event count was found
    // after them.
    EXPECT_EQ(h->p.KHIST0, 1000);
  }
}

// 101 entries with no negative sign pass the limit of 100; the reader writes a message in capitals
// to both output units and then throws.
TEST(DeckHeader, SelectionListOverflowStops) {
  struct Case {
    const char* rec3;
    const char* entry;
    const char* message;
    const char* refusal;
  } cases[] = {
      {"1 1 0 0 1 1", "1 0 0\n", "  SUBR INSEP.  NUMBER OF REACTIONS REQUIRED > 100\n",
       "velmo.dat, line 103: expected a list of at most 100 selected reactions, its last entry "
       "marked by a negative number (or 0 0 0 for none), but its 100th entry does not end it"},
      {"1 1 0 0 1 2", "26 55\n", " SUBR INSEP2. NUMBER OF REACTIONS REQUIRED >  100\n",
       "line 103: expected a list of at most 100 selected residual nuclei, its last entry marked "
       "by a negative number (or 0 0 for none)"},
  };
  for (const auto& c : cases) {
    std::string list;
    for (int i = 0; i < 101; ++i) list += c.entry;
    std::ostringstream con, o, o2;
    Printer console(&con), iout(&o), iout2(&o2);
    RunParams p;
    FixedSettings f;
    InputUnit in("velmo.dat", deck(c.rec3, list));
    read_job_name(in);
    try {
      read_header(in, p, f, console, iout, iout2);
      ADD_FAILURE() << c.rec3;
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
    // The message is on both units even though read_header threw, so it is written before the
    // throw.
    EXPECT_EQ(o.str(), c.message);
    EXPECT_EQ(o2.str(), c.message);
  }
}

// Each deck breaks one rule of the header; the refusal must state the rule with its line number
// and name the file.
TEST(DeckHeader, RefusedValuesAndMalformedRecords) {
  struct Case {
    std::string text;
    const char* says;
  } cases[] = {
      {deck("5 1 0 0 1 0"), "line 3: expected IREAC from 0 to 3, but IREAC = 5"},
      {deck("1 0 0 0 1 0"), "line 3: expected ICSNON from 1 to 4 (0 only with IREAC above 1)"},
      {deck("1 1 0 0 1 0", "", "4 26. 56."), "line 6: expected IPROJ 1 (neutron)"},
      {deck("1 1 0 0 2 0", "", "1 92. 220."), "INFDEN = 2 with AT = 220"},
      {deck("1 1 0 0 12 0", "", "1 92. 220."),
       "expected INFDEN = 11 for a target above A = 219 (the density option 2 ends there), but "
       "INFDEN = 12 with AT = 220"},
      {deck("1 1 x 0 1 0"), "line 3: expected record 3: six integers"},
      {deck("1 1 0 0 1"), "line 4: expected record 3: six integers"},
      {"job1\nA test deck\n1 1 0 0 1 0\n0.05 10. 0.1 2 1\n",
       "line 5: expected record 6: KHIST (the number of events, an integer), but the file ends"},
      {"job1\n", "line 2: expected record 2 (the title, columns 1-72), but the file ends"},
      {"job1\nA\n1 1 0 0 1 0\n1.0 0. 0.1 2 1\n", "ALDDIV = 0"},
      {"job1\nA\n1 1 0 0 1 0\n0.3 8. 0.1 2 1\n10\n1 26. 56.\n", "line 4: expected RALPHA from 0"},
      {"job1\nA\n1 1 0 0 1 0\n0.0 8. 1.5 2 1\n", "PPICK = 1.5"},
  };
  for (const auto& c : cases) {
    try {
      // Constructing Header runs the whole header read, so a refusal surfaces from the
      // constructor.
      Header h(c.text);
      ADD_FAILURE() << c.text;
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("velmo.dat"), std::string::npos);
    }
  }
  // ICSNON = 0 is fine when IREAC > 1 (it becomes 1 at the first task).
  Header h(deck("2 0 0 0 1 0"));
  adjust_icsnon(h.p);
  EXPECT_EQ(h.p.ICSNON, 1);
}

// Every value outside what the program can compute is refused with the line, the value in short
// form and what is allowed; the deck is read to its end as the driver reads it.
TEST(DeckRefusals, ValuesOutsideWhatTheProgramComputes) {
  const std::string n_block =
      "N  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 360.0\n"
      "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0  80.0\n";
  const std::string p_block =
      "P  -5.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0\n"
      "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0  80.0\n";
  struct Case {
    std::string text;
    const char* says;
  } cases[] = {
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "1e39\n"), "line 7: expected the incident energy T0"},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "1e20\n"),
       "line 7: expected an incident energy T0 from 0.001 to 10000 MeV, but T0 = 1e+20; the "
       "model's range: "},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "10000.5\n"), "T0 = 10000.5"},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "0.0009\n"), "T0 = 9e-04"},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "20.0\n30.0\n1.0e-7\n"),
       "line 9: expected an incident"},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "20.0\n1\n-0.5\n0\n"),
       "line 9: expected an optical-model cross-section CSOPTIC from 0 to 10000 barn (every result "
       "is proportional to it), but CSOPTIC = -0.5"},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "20.0\n1\n1e38\n0\n"), "CSOPTIC = 1e+38"},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "20.0\n1\n10000.5\n0\n"), "CSOPTIC = 10000.5"},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "20.0\n1\n1e39\n0\n"), "\"1e39\" is beyond"},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "20.0\n0\n5\n30.0\n"),
       "line 9: expected NEXTT0 0 (the last task) or 1 (another task follows), but NEXTT0 = 5"},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "20.0\n0\n-1\n"), "NEXTT0 = -1"},
      // Neither 0 nor 1: with ICSNON 3 it would keep the optical normalisation without its value.
      {deck("1 3 0 0 1 0", "", "2 26. 56.", "20.0\n2\n0\n"),
       "line 8: expected IOPTIC 0 (no optical-model cross-section) or 1 (CSOPTIC follows on the "
       "line), but IOPTIC = 2"},
      {deck("1 1 0 0 1 0", "", "2 26. 56.", "20.0\n-1\n0\n"), "IOPTIC = -1"},
      {"job1\nA\n1 1 0 0 1 0\n0.05 1e39 0.1 2 1\n", "line 4: expected record 5"},
      {"job1\nA\n1 1 0 0 1 0\n0.05 1e-30 0.1 2 1\n",
       "line 4: expected a level-density divisor ALDDIV (a = A/ALDDIV) from 2 to 99 (below, the "
       "level densities overflow; the summary shows it in four columns), but ALDDIV = 1e-30"},
      {"job1\nA\n1 1 0 0 1 0\n0.05 1.99 0.1 2 1\n", "ALDDIV = 1.99"},
      {"job1\nA\n1 1 0 0 1 0\n0.05 99.5 0.1 2 1\n", "ALDDIV = 99.5"},
      {"job1\nA\n1 1 0 0 1 0\n0.05 8. 0.1 2 3\n",
       "line 4: expected a zone scheme KZONESC 1 (10 zones) or 2 (33 zones), 0 meaning 1, but "
       "KZONESC = 3"},
      {"job1\nA\n1 1 0 0 1 0\n0.05 8. 0.1 2 -1\n", "KZONESC = -1"},
      {"job1\nA\n1 1 0 0 1 0\n0.05 8. 0.1 2 1\n0\n",
       "line 5: expected a number of events KHIST of at "
       "least 1, but KHIST = 0"},
      {"job1\nA\n1 1 0 0 1 0\n0.05 8. 0.1 2 1\n-5\n", "KHIST = -5"},
      {deck("1 1 0 0 1 0", n_block),
       "line 4: expected emission angles from 0 to 180 degrees, but an "
       "angle of 360"},
      {deck("1 1 0 0 1 0", window("    0.0  1E-4")),
       "line 5: expected energy windows with bounds from 0 to 10000 MeV, each at least 0.001 MeV "
       "wide or empty (its upper bound at most its lower), but the window 0 to 1e-05 MeV"},
      {deck("1 1 0 0 1 0", window("   -1.0   5.0")), "the window -1 to 5 MeV"},
      {deck("1 1 0 0 1 0", window("    0.0  2.E4")), "the window 0 to 20000 MeV"},
      {deck("1 1 0 0 1 0", p_block),
       "line 4: expected emission angles from 0 to 180 degrees, but an "
       "angle of -5"},
      {deck("1 1 0 0 1 3"), "line 3: expected ISEL 0, 1, 2, 10, 11 or 12, but ISEL = 3"},
      {deck("1 1 0 0 1 13"), "ISEL = 13"},
      {deck("1 1 0 0 1 -1"), "ISEL = -1"},
      {deck("1 1 0 0 0 0"), "line 3: expected INFDEN 1, 2, 11 or 12, but INFDEN = 0"},
      {deck("1 1 0 0 3 0"), "INFDEN = 3"},
      {deck("1 1 0 0 10 0"), "INFDEN = 10"},
      {deck("1 1 0 0 1 1", "-2147483648 0 0\n"),
       "line 4: expected numbers of emitted neutrons, protons and alphas from -1000 to 1000, but "
       "-2147483648 0 0"},
      {deck("1 1 0 0 1 1", "1 0 0\n2147483647 2147483647 -1\n"), "line 5: expected numbers"},
      {deck("1 1 0 0 1 2", "1e30 56\n"),
       "line 4: expected a residual nucleus with a charge and mass number from -1000 to 1000, but "
       "1e+30 56"},
      {deck("1 1 0 0 1 0", "", "2 57. 56."),
       "line 6: expected a target charge ZT from 0 to its mass number AT, and AT above 0, but ZT = "
       "57 and AT = 56"},
      {deck("1 1 0 0 1 0", "", "2 -1. 56."), "line 6: expected a target charge ZT from 0"},
      {deck("1 1 0 0 1 0", "", "2 26. -56."), "ZT = 26 and AT = -56"},
      {deck("1 1 0 0 2 0", "", "1 92. 221."), "INFDEN = 2 with AT = 221\n"},
      // Targets outside the model's range, refused for that before RALPHA and INFDEN are weighed.
      {deck("1 1 0 0 2 0", "", "1 82. 238."),
       "line 6: expected a target inside the model's range, but the compound nucleus of ZT = 82 "
       "and AT = 238 with a neutron holds 157 neutrons"},
      {deck("1 1 0 0 1 0", "", "1 1. 1."),
       "line 6: expected a target inside the model's range, but the compound nucleus of ZT = 1 "
       "and AT = 1 with a neutron holds 1 neutrons and 1 protons;"},
      {deck("1 1 0 0 1 0", "", "2 6. 12."),
       "line 6: expected a target inside the model's range, but the compound nucleus of ZT = 6 "
       "and AT = 12 with a proton holds 6 neutrons and 7 protons; the model's range: a compound "
       "nucleus (target plus projectile) of 8 to 130 neutrons and 8 to 130 protons (heavier "
       "nuclei fission, and the model has no fission), a target of mass number AT up to 238 with "
       "neutrons and protons and up to 240 with alphas, at most 100 "
       "protons and mass number 250 in the compound nucleus when ISEL asks for the "
       "residual-nuclide library, and T0 from 0.001 to 10000 MeV\n"},
      {deck("1 1 0 0 1 0", "", "1 3. 7."), "holds 5 neutrons and 3 protons;"},
      {deck("1 1 0 0 1 0", "", "1 7. 14."), "holds 8 neutrons and 7 protons;"},
      {deck("1 1 0 0 1 0", "", "1 8. 14."), "holds 7 neutrons and 8 protons;"},
      {deck("1 1 0 0 1 0", "", "1 92. 238."),
       "holds 147 neutrons and 92 protons (past the heavy end of the model's range: there, as for "
       "the actinides, fission competes with the evaporation and the model has no fission);"},
      {deck("1 1 0 0 1 0", "", "1 108. 238."),
       "holds 131 neutrons and 108 protons (past the heavy end"},
      {deck("1 1 0 0 1 0", "", "2 130. 238."),
       "holds 108 neutrons and 131 protons (past the heavy end"},
      {deck("1 1 0 0 1 0", "", "1 110. 239."), "but ZT = 110 and AT = 239 with a neutron;"},
      {deck("1 1 0 0 1 0", "", "3 113. 241."), "but ZT = 113 and AT = 241 with an alpha;"},
      {deck("1 1 0 0 1 10", "", "2 100. 230."),
       "(Z = 101, A = 231) with the residual-nuclide library;"},
  };
  // The task groups are read after the header as the driver does, so errors on the T0, IOPTIC,
  // CSOPTIC and NEXTT0 lines are reached; a deck that reads through without throwing fails the
  // case.
  for (const auto& c : cases) {
    try {
      Header h(c.text);
      // Each call reads one group; NEXTT0 equal to 1 means another group follows.
      do read_task_group(h.deck, h.p);
      while (h.p.NEXTT0 == 1);
      ADD_FAILURE() << c.text;
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("velmo.dat"), std::string::npos);
    }
  }
}

// The bounds themselves are accepted, and the deck is read to its end.
TEST(DeckRefusals, TheBoundsThemselvesAreAccepted) {
  // A prefix ending before the second value of record 5, so each deck can set ALDDIV to its bound
  // 2 or 99 and KZONESC to 0 or 2.
  const std::string record5 = "job1\nA\n1 1 0 0 1 0\n0.05 ";
  const std::string decks[] = {
      deck("1 1 0 0 12 10", "", "2 26. 56.", "10000.0\n1\n0.0\n0\n"),
      deck("1 3 0 0 1 0", "", "2 26. 56.", "0.001\n1\n10000.0\n0\n"),
      record5 + "2. 0.1 2 0\n10\n1 26. 56.\n14.0\n",
      record5 + "99. 0.1 2 2\n10\n1 26. 56.\n14.0\n",
      deck("1 1 0 0 1 0", window("    0.0  1.E4")),
      deck("1 1 0 0 1 0", window("    0.0 1.E-3")),
      deck("1 1 0 0 1 0", window("    5.0   1.0")),  // empty: no energy lies in it
      deck("1 1 0 0 1 0", "", "1 8. 15."),
      deck("1 1 0 0 1 0", "", "1 109. 238."),
      deck("1 1 0 0 1 0", "", "2 129. 238."),
      deck("1 1 0 0 1 0", "", "3 112. 240."),
      deck("1 1 0 0 1 10", "", "2 99. 228."),
      deck("1 1 0 0 1 0", "", "2 100. 230."),  // the library's limit only with the library
  };
  // Each deck sits exactly on one bound, such as T0 of 0.001 or 10000 MeV, CSOPTIC of 0 or 10000,
  // a window 0.001 MeV wide, or the heaviest target accepted for each projectile.
  for (const std::string& text : decks) {
    try {
      Header h(text);
      do read_task_group(h.deck, h.p);
      while (h.p.NEXTT0 == 1);
      // The whole deck must be consumed: any non-blank text left over would mean the reader
      // stopped early or misread a line.
      EXPECT_TRUE(h.deck.rest_is_blank()) << text;
    } catch (const std::exception& e) {
      ADD_FAILURE() << text << "\n" << e.what();
    }
  }
}

// The task groups of a deck, read one after the other as the driver does.
std::vector<RunParams> tasks_of(const std::string& rec3, const std::string& groups) {
  // Record 7 is fixed at a proton on Fe-56; only record 3 and the task lines vary.
  Header h(deck(rec3, "", "2 26. 56.", groups));
  std::vector<RunParams> out;
  // The same RunParams carries over from group to group, so each pushed copy is a snapshot taken
  // after that group and its ICSNON adjustment.
  do {
    read_task_group(h.deck, h.p);
    adjust_icsnon(h.p);
    out.push_back(h.p);
  } while (h.p.NEXTT0 == 1 && out.size() < 10);
  return out;
}

// The accepted ways the lines after a T0 can go: end of file, blank lines only, a bare T0 of the
// next task, or IOPTIC with CSOPTIC and NEXTT0.
TEST(DeckTasks, LookAheadForms) {
  auto one = tasks_of("1 1 0 0 1 0", "20.0\n");
  ASSERT_EQ(one.size(), 1u);
  auto blank_tail = tasks_of("1 1 0 0 1 0", "20.0\n\n   \n");
  ASSERT_EQ(blank_tail.size(), 1u);
  // The line after T0 is a real number, so it is read as the next task's T0 of 40 MeV.
  auto bare = tasks_of("1 1 0 0 1 0", "20.0\n40.0\n0.0\n");
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_FLOAT_EQ(bare[1].T0, 40.0f);
  // Traced: T0 20, IOPTIC 1, CSOPTIC 1.25, NEXTT0 1; then T0 30, IOPTIC 0, NEXTT0 0.
  auto integer = tasks_of("1 3 0 0 1 0", "20.0\n1\n1.25\n1\n30.0\n0\n0\n");
  ASSERT_EQ(integer.size(), 2u);
  EXPECT_EQ(integer[0].IOPTIC, 1);
  EXPECT_FLOAT_EQ(integer[0].CSOPTIC, 1.25f);
  EXPECT_EQ(integer[0].ICSNON, 3);
  EXPECT_EQ(integer[1].IOPTIC, 0);
  EXPECT_EQ(integer[1].ICSNON, 1);  // no optical value: BARASH from here on
  // With ICSNON 3 but no IOPTIC line, neither task has an optical value, so both fall back to
  // ICSNON 1.
  auto fallback = tasks_of("1 3 0 0 1 0", "20.0\n30.0\n");
  EXPECT_EQ(fallback[0].ICSNON, 1);
  EXPECT_EQ(fallback[1].ICSNON, 1);
}

}  // namespace
}  // namespace velmo
