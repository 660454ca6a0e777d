// The checks of the build-time table generator: a malformed table must fail (and so break the
// build) with a message naming the line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "data/tablegen.hpp"

namespace velmo::tablegen {
namespace {

// Each test feeds small hand-written texts to one table parser, either as a table that must parse
// with checked rows or as a case table pairing a malformed text with a fragment its TableError
// message must contain. parse_error runs any parser on a text under a file name and turns the
// thrown TableError into its message, so every case loop only compares strings. Mass-table texts
// start from the three pion rows, which the parser demands first. Barash texts are generated from
// BARASH_ENERGIES so that one string edit hits one known row.
const std::string pions =
    "   -999  -1   0   139.067\n      0   0   0   134.975\n    999   1   0   140.089\n";

// The message of a table that does not parse, "" for one that does.
template <class Parse>
std::string parse_error(Parse parse, const std::string& text, const std::string& file) {
  std::istringstream in(text);
  try {
    // The parsed rows are thrown away: only whether parse throws matters here, and an exception
    // other than TableError escapes and fails the test.
    parse(in, file);
  } catch (const TableError& e) {
    return e.what();
  }
  return "";
}
std::string parse_error_mass(const std::string& text) {
  return parse_error(parse_mass_table, text, "m.dat");
}

TEST(TableGenerator, MassTableChecks) {
  const std::string good = "# count 6\n" + pions +
                           "1 0 1 8.071318\n# comment\n1000 1 1 7.288971\n\n1001 1 2 13.135723\n";
  std::istringstream in(good);
  const auto rows = parse_mass_table(in, "m.dat");
  ASSERT_EQ(rows.size(), 6u);
  // The key is 999 Z + A: 1001 = 999 * 1 + 2 for Z = 1, A = 2, as 1 = 999 * 0 + 1 for the row with
  // Z = 0, A = 1, while key 2 on that row is refused.
  EXPECT_EQ(rows[5].key, 1001);
  EXPECT_EQ(rows[5].excess, 13.135723f);

  // The repeated key 1000 is refused like a descending one, so keys must strictly ascend.
  struct Case {
    std::string text, error;
  } cases[] = {
      {"# count 5\n" + pions + "1 0 1 8.07\n1000 1 1 7.29\n1001 1 2 13.1\n",
       "m.dat:1: '# count 5' but the table has 6 rows"},
      {pions + "1 0 1 8.07\n", "no '# count N' line"},
      {"# count 4\n# count 4\n" + pions + "1 0 1 8.07\n", "m.dat:2: a second '# count' line"},
      {"# count 4\n" + pions + "2 0 1 8.07\n", "m.dat:5: key 2 is not 999 Z + A"},
      {"# count 5\n" + pions + "1000 1 1 7.29\n1 0 1 8.07\n", "m.dat:6: keys must ascend"},
      {"# count 5\n" + pions + "1000 1 1 7.29\n1000 1 1 7.29\n", "m.dat:6: keys must ascend"},
      {"# count 4\n1 0 1 8.07\n" + pions, "m.dat:2: the three leading rows must be the pions"},
      {"# count 4\n" + pions + "1 0 1 8.07x\n", "m.dat:5: a row must hold four values"},
      {"# count 4\n" + pions + "1 0 1\n", "m.dat:5: a row must hold four values"},
      {"# count 4\n" + pions + "1 0 1 nan\n", "m.dat:5: a row must hold four values"},
      {"# count 4\n" + pions + "100100 100 200 1.0\n", "m.dat:5: not a nuclide"},
      // An element whose rows begin before the estimated start of its lookup.
      {"# count 4\n" + pions + "30040 30 70 -60.0\n",
       "m.dat:5: the lookup for Z = 30 starts at entry 200"},
  };
  for (const Case& c : cases) {
    const std::string err = parse_error_mass(c.text);
    EXPECT_NE(err.find(c.error), std::string::npos) << "got: " << err << "\nwanted: " << c.error;
  }
}

// The neutron and proton blocks get the same cross-sections 100 + 10 k, plus 1 in the proton block
// only where the energy is below 1000, so the blocks agree at the highest energies and the cases
// can break that agreement; values below 12 gives rows one short.
std::string barash_text(int rows_n, int rows_p, int values = 12) {
  std::ostringstream o;
  o << "# comment\n";
  for (int b = 0; b < 2; ++b) {
    o << (b == 0 ? "neutron\n" : "proton\n");
    for (int i = 0; i < (b == 0 ? rows_n : rows_p); ++i) {
      o << BARASH_ENERGIES[i];
      for (int k = 0; k < values; ++k)
        o << ' ' << 100 + 10 * k + (BARASH_ENERGIES[i] < 1000 ? b : 0);
      o << '\n';
    }
  }
  return o.str();
}

std::string parse_error_barash(const std::string& text) {
  return parse_error(parse_barash_table, text, "b.dat");
}

TEST(TableGenerator, NonelasticTableChecks) {
  std::istringstream in(barash_text(46, 46));
  // The value checked is column k = 11 of the first proton row: 100 + 10 * 11 + 1 = 211.
  const BarashTable t = parse_barash_table(in, "b.dat");
  EXPECT_EQ(t.sigma[1][0][11], 211.0f);  // proton, 14 MeV, uranium

  std::string wrong_energy = barash_text(46, 46);
  wrong_energy.replace(wrong_energy.find("\n15 "), 4, "\n16 ");
  std::string negative = barash_text(46, 46);
  negative.replace(negative.find(" 100 "), 5, " -100 ");
  std::string unequal = barash_text(46, 46);
  // rfind lands on the last row at energy 10000, in the proton block, where without the edit both
  // blocks hold the same numbers.
  unequal.replace(unequal.rfind("\n10000 100"), 10, "\n10000 101");
  struct Case {
    std::string text, error;
  } cases[] = {
      {barash_text(45, 46), "b.dat:48: the neutron block has 45 rows, not 46"},
      {barash_text(46, 45), "the proton block has 45 rows, not 46"},
      {barash_text(46, 46, 11),
       "b.dat:3: a row must hold the energy and 12 cross-sections, found 12 values"},
      {barash_text(46, 0).substr(0, barash_text(46, 0).find("proton")),
       "expected the line 'proton'"},
      {barash_text(46, 46).substr(18), "b.dat:1: expected the line 'neutron'"},
      {wrong_energy, "b.dat:4: energy 16 where the grid has 15.0f"},
      {negative, "b.dat:3: cross-section -100 is not a positive number"},
      {unequal, "neutron and proton rows differ at 10000.0f MeV"},
      {barash_text(46, 46) + "1 2 3\n", "text after the proton block"},
  };
  for (const Case& c : cases) {
    const std::string err = parse_error_barash(c.text);
    EXPECT_NE(err.find(c.error), std::string::npos) << "got: " << err << "\nwanted: " << c.error;
  }
}

std::string parse_error_abundance(const std::string& text) {
  return parse_error(parse_abundance_table, text, "a.dat");
}

// Each element's per cents must sum to 100 within the sum of half a unit of each one's last digit.
TEST(TableGenerator, AbundanceTableChecks) {
  // Both elements sum to exactly 100 (99.9885 + 0.0115 and 0.000134 + 99.999866), and the blank
  // line between them is skipped.
  std::istringstream in("# H and He\n1 1 99.9885\n1 2 0.0115\n\n2 3 0.000134\n2 4 99.999866\n");
  const auto rows = parse_abundance_table(in, "a.dat");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2].Z, 2);
  EXPECT_EQ(rows[2].A, 3);
  EXPECT_EQ(rows[2].percent, 0.000134);

  // A sum error names the line of the element's first row, and the tolerance is worked per row:
  // 98.9 and 1.07 allow 0.05 + 0.005 = 0.055, so 99.97 passes and 99.92 fails.
  struct Case {
    std::string text, error;  // error "" for a table that must parse
  } cases[] = {
      // Rounding: 99.99 is allowed by two half-units of 0.005, 99.98 is not.
      {"6 12 98.93\n6 13 1.06\n", ""},
      {"6 12 98.93\n6 13 1.05\n", "a.dat:1: the per cents of Z = 6 sum to 99.98, not 100"},
      {"6 12 98.9\n6 13 1.07\n", ""},  // 99.97, within 0.05 + 0.005
      {"6 12 98.9\n6 13 1.02\n", "sum to 99.92"},
      {"9 19 100\n", ""},
      {"9 19 99.9\n", "a.dat:1: the per cents of Z = 9 sum to 99.9"},
      // The first and the last element are checked as well as the others.
      {"1 1 99\n1 2 0.0115\n2 4 100\n", "a.dat:1: the per cents of Z = 1"},
      {"1 1 99.9885\n1 2 0.0115\n2 4 99.9\n", "a.dat:3: the per cents of Z = 2"},
      {"2 4 100\n1 1 100\n", "a.dat:2: rows must ascend by Z and then by A"},
      {"1 2 50\n1 1 50\n", "a.dat:2: rows must ascend"},
      {"1 1 50\n1 1 50\n", "a.dat:2: rows must ascend"},
      {"1 1 abc\n", "a.dat:1: a row must hold three values"},
      {"1 1\n", "a.dat:1: a row must hold three values"},
      {"1 1 100 2\n", "a.dat:1: a row must hold three values"},
      {"0 1 100\n", "a.dat:1: not a nuclide"},
      {"5 4 100\n", "a.dat:1: not a nuclide"},
      {"1 1 0\n", "a.dat:1: per cent 0 lies outside 0 < per cent <= 100"},
      {"1 1 100.5\n", "per cent 100.5 lies outside"},
      {"# nothing\n", "a.dat: no rows"},
  };
  for (const Case& c : cases) {
    const std::string err = parse_error_abundance(c.text);
    if (c.error.empty())
      EXPECT_EQ(err, "") << c.text;
    else
      EXPECT_NE(err.find(c.error), std::string::npos) << "got: " << err << "\nwanted: " << c.error;
  }
}

TEST(TableGenerator, FragmentTableChecks) {
  // A row is Z, A, an excitation energy and twice the spin; rows ascend by Z, A and then energy,
  // with the ground state at energy 0 first, and 2J must be odd for odd A and even for even A, so
  // 2J = 2 fails at A = 7 and 2J = 1 at A = 6.
  struct Case {
    std::string text, error;  // error "" for a table that must parse
  } cases[] = {
      {"2 4 0 0\n3 6 0 2\n3 6 3.563 0\n3 7 0 3\n4 7 0 3\n", ""},
      {"3 6 0 2\n2 4 0 0\n", "f.dat:2: rows must ascend"},
      {"3 7 0 3\n2 7 0 3\n", "f.dat:2: rows must ascend"},
      {"3 6 0 2\n3 6 3.5 0\n3 6 2.1 2\n", "f.dat:3: rows must ascend"},
      {"3 6 0 2\n3 6 0 2\n", "f.dat:2: rows must ascend"},
      {"3 6 1.5 2\n", "f.dat:1: the first row of a nuclide must be its ground state"},
      {"3 7 0 2\n", "f.dat:1: 2J = 2 is no spin of a nucleus of A = 7"},
      {"3 6 0 1\n", "f.dat:1: 2J = 1 is no spin"},
      {"3 6 0 -2\n", "f.dat:1: 2J = -2"},
      {"8 17 0 5\n", "f.dat:1: not a nuclide with A = 1..16"},
      {"4 3 0 1\n", "f.dat:1: not a nuclide"},
      {"3 6 0\n", "f.dat:1: a row must hold Z, A"},
      {"3 6 0 1.5\n", "f.dat:1: a row must hold Z, A"},
      {"# none\n", "f.dat: no rows"},
  };
  for (const Case& c : cases) {
    const std::string err = parse_error(parse_fragment_table, c.text, "f.dat");
    if (c.error.empty())
      EXPECT_EQ(err, "") << c.text;
    else
      EXPECT_NE(err.find(c.error), std::string::npos) << "got: " << err << "\nwanted: " << c.error;
  }
}

TEST(TableGenerator, FloatLiteralsReadBackExactly) {
  // The text minus its 'f' suffix must read back to the identical float, down to 1e-30f.
  for (float v : {14.0f, 0.1f, -2.05f, 139.067f, 1e-30f, 8.071318f}) {
    const std::string s = float_literal(v);
    EXPECT_EQ(s.back(), 'f');
    EXPECT_EQ(std::stof(s.substr(0, s.size() - 1)), v) << s;
  }
  // The ".0" keeps a whole value a floating literal rather than an integer.
  EXPECT_EQ(float_literal(14.0f), "14.0f");
  // double_literal has no suffix and must read back exactly, and the expected strings show short
  // values written as given, not padded out to seventeen digits.
  for (double v : {99.9885, 0.000134, 5.845, 100.0, 1.0 / 3.0, 1e-300}) {
    const std::string s = double_literal(v);
    EXPECT_EQ(std::stod(s), v) << s;
  }
  EXPECT_EQ(double_literal(5.845), "5.845");
  EXPECT_EQ(double_literal(100.0), "100.0");
}

}  // namespace
}  // namespace velmo::tablegen
