/*
 * Checks the printed plots of GRAPH and the step curves of STEP93 by the exact text they produce.
 * Each GRAPH case captures the output through a Printer and compares whole lines, or only the
 * 40-column bar area, in both the linear and the logarithmic scale. The cases cover the header
 * lines, the frame and tick marks, the range of the log scale, all-zero and negative input, and
 * the 150-point limit. STEP93 cases check the output length m and the doubled points each mode
 * builds.
 */
#include "results/graph.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.hpp"

namespace velmo {
namespace {

// Splits on newlines; a final newline adds no empty element, so the count equals the printed
// lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Without x, the argument column runs 1..n. The point count passed is always y.size(); logf
// nonzero selects the logarithmic scale.
std::string plot(const std::vector<float>& y, int logf, std::vector<float> x = {}) {
  if (x.empty())
    for (std::size_t i = 0; i < y.size(); ++i) x.push_back(static_cast<float>(i + 1));
  std::ostringstream os;
  Printer out(&os);
  GRAPH(out, x, y, static_cast<int>(y.size()), logf);
  return os.str();
}

// The 40 columns of the bar area of a point line.
std::string bar(const std::string& line) { return line.substr(30); }

TEST(Graph, LinearOneToTwentyOne) {
  std::vector<float> y;
  for (int i = 1; i <= 21; ++i) y.push_back(static_cast<float>(i));
  const auto l = lines(plot(y, 0));
  // 23 lines: the blank line, the heading, then one line per point.
  ASSERT_EQ(l.size(), 23u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "   Agrument    Function       .........!.........!.........!.........!");
  // 1 plots at column 1 over the frame, 21 at column 40; lines 10 and 20 carry the tick in every
  // free column, line 21 the dot.
  EXPECT_EQ(l[2], "  1.0000      1.00000E+00     *                  !                   I");
  EXPECT_EQ(bar(l[11]), "I-----------------*!-------------------I");
  EXPECT_EQ(bar(l[12]), "I                  *                   I");
  EXPECT_EQ(bar(l[21]), "I------------------!-----------------*-I");
  EXPECT_EQ(l[22], "  21.000      2.10000E+01     I..................!...................*");
}

TEST(Graph, LogarithmicFromThreeThousandthsToFiveHundred) {
  std::vector<float> y(21, 0.0f);
  y[0] = 3.0e-3f;
  y[5] = 1.0f;
  y[20] = 5.0e2f;
  const auto l = lines(plot(y, 1));
  // 25 lines: the scale notice, the range line, a blank, the heading and the 21 point lines.
  ASSERT_EQ(l.size(), 25u);
  EXPECT_EQ(l[0], "      LOGARITHMICAL SCALE FOR FUNCTION");
  EXPECT_EQ(l[1], "                          1.00E-03                                1.00E+03");
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l[3], "   Agrument    Function       ........................................");
  // 3e-3: trunc((log10(3e-3) + 3) * 40/6) = 3; 1: column 20; 500: column 37; zero: position 0.
  EXPECT_EQ(bar(l[4]), "I *                !                   I");
  // Column 20 is where the middle '!' tick stands, so the star of the value 1 takes its place.
  EXPECT_EQ(bar(l[9]), "I                  *                   I");
  EXPECT_EQ(bar(l[5]), "I                  !                   I");
  EXPECT_EQ(l[24], "  21.000      5.00000E+02     I..................!................*..I");
}

// The smallest value a power of ten itself: the range starts at that power, not a decade below.
// Empty bins of the spectra are plotted at 1e-13 and then stand at position 0, without "*".
TEST(Graph, LogarithmicDecadeOfAPowerOfTenIsThatPower) {
  struct Case {
    float ymin, ymax;
    const char* bot;
    const char* top;
    int star;  // column of the largest value
  };
  for (const Case& c : {Case{1e-13f, 50.0f, "1.00E-13", "1.00E+02", 39},   // 14.70 * 40/15
                        Case{1e-19f, 5e-9f, "1.00E-19", "1.00E-08", 38},   // 10.70 * 40/11
                        Case{1e-3f, 1e2f, "1.00E-03", "1.00E+02", 40}}) {  // 5 * 40/5
    SCOPED_TRACE(c.ymin);
    // Seven lines: three header lines, the heading, and the points ymin, ymax, ymin; the last
    // point line carries the bottom frame's dots.
    const auto l = lines(plot({c.ymin, c.ymax, c.ymin}, 1));
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[1], std::string(26, ' ') + c.bot + std::string(32, ' ') + c.top);
    EXPECT_EQ(bar(l[4]), "I                  !                   I");
    std::string with_star = "I                  !                   I";
    // Bar index 0 is both column 1 and the left frame, so column k sits at index k-1; column 40
    // overwrites the right frame.
    with_star[static_cast<std::size_t>(c.star - 1)] = '*';
    EXPECT_EQ(bar(l[5]), with_star);
    EXPECT_EQ(bar(l[6]), "I..................!...................I");
  }
}

TEST(Graph, LogarithmicInsideOneDecadeUsesTheDecadeBelow) {
  // The range comes out as 1e1..1e2, so the zero is not taken as the minimum; 100 lands at column
  // 40 and the zero point shows an empty bar.
  const auto l = lines(plot({100.0f, 0.0f, 100.0f}, 1));
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[1], "                          1.00E+01                                1.00E+02");
  EXPECT_EQ(bar(l[4]), "I                  !                   *");
  EXPECT_EQ(bar(l[5]), "I                  !                   I");
}

// No header or frame is printed in either scale, only the notice.
TEST(Graph, AllZeroGivesTheNoticeOnly) {
  EXPECT_EQ(plot(std::vector<float>(21, 0.0f), 0),
            "  SUBR GRAPH: MAXIMAL FUNCTION VALUE IS EQUAL TO ZERO\n");
  EXPECT_EQ(plot(std::vector<float>(21, 0.0f), 1),
            "  SUBR GRAPH: MAXIMAL FUNCTION VALUE IS EQUAL TO ZERO\n");
}

// -4 and -2 print no star; 4, the maximum, lands at column 40.
TEST(Graph, NegativeValuesLeaveTheBarEmptyInTheLinearScale) {
  const auto l = lines(plot({-4.0f, 4.0f, -2.0f}, 0));
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(bar(l[2]), "I                  !                   I");
  EXPECT_EQ(bar(l[3]), "I                  !                   *");
  EXPECT_EQ(bar(l[4]), "I..................!...................I");
}

TEST(Graph, MoreThan150PointsStopTheRun) {
  std::vector<float> y(151, 1.0f);
  std::ostringstream os;
  Printer out(&os);
  // The notice is printed before RunStop is thrown, so the text is checked after the throw.
  EXPECT_THROW(GRAPH(out, y, y, 151, 0), RunStop);
  EXPECT_EQ(os.str(),
            "  SUBR GRAPH: NUMBER OF POINTS    151 > 150\n");  // the run's pointer is true
}

// n points in a given mode, whether STEP93 accepts them, and the m it must leave.
struct StepCase {
  int n, mode;
  bool ok;
  int m;
};

// Mode 1 gives m = 2n (21 to 42, 75 to 150), mode 2 gives 2(n-1) (19 to 36); n = 76 is refused in
// both modes, even mode 2 where 2(n-1) = 150, and m keeps its -7.
TEST(Step93, Lengths) {
  for (const StepCase c :
       {StepCase{21, 1, true, 42}, StepCase{19, 2, true, 36}, StepCase{75, 1, true, 150},
        StepCase{76, 1, false, -7}, StepCase{76, 2, false, -7}}) {
    SCOPED_TRACE(::testing::Message() << "n=" << c.n << " mode=" << c.mode);
    std::vector<float> x, y;
    for (int i = 1; i <= c.n; ++i) {
      x.push_back(static_cast<float>(10 * (i - 1)));
      y.push_back(static_cast<float>(i));
    }
    std::ostringstream con, ful;
    Printer console(&con), iout(&ful);
    std::vector<float> X, Y;
    int m = -7;
    EXPECT_EQ(STEP93(console, iout, x, y, c.n, c.mode, X, Y, m), c.ok);
    EXPECT_EQ(m, c.m);
    const std::string msg =
        c.ok ? "" : " STEP93:  Dimension of arrays exceeded.      No histograms \n";
    EXPECT_EQ(con.str(), msg);
    // A refusal prints the same message on both the console and the iout printer.
    EXPECT_EQ(ful.str(), msg);
  }
}

TEST(Step93, EnergyAndAngularSteps) {
  const std::array<float, 3> x{0, 10, 20}, y{1, 2, 3};
  std::ostringstream sink;
  Printer out(&sink);
  std::vector<float> X, Y;
  int m = 0;
  // Mode 1: y(i+1) is the value of the interval ending at x(i+1); a last point at 1e-13.
  ASSERT_TRUE(STEP93(out, out, x, y, 3, 1, X, Y, m));
  ASSERT_EQ(m, 6);
  // Each x appears twice, so the curve rises at x = 0 from 1 to 2 and at x = 10 from 2 to 3, then
  // falls at x = 20 to 1e-13.
  EXPECT_EQ(std::vector<float>(X.begin(), X.begin() + 6),
            (std::vector<float>{0, 0, 10, 10, 20, 20}));
  EXPECT_EQ(std::vector<float>(Y.begin(), Y.begin() + 6),
            (std::vector<float>{1, 2, 2, 3, 3, 1e-13f}));
  // Mode 2: y(i) is the value of the interval starting at x(i); the curve ends at the top edge.
  ASSERT_TRUE(STEP93(out, out, x, y, 3, 2, X, Y, m));
  // m = 2(n-1) = 4: level 1 over 0..10, level 2 over 10..20, and y(3) is not used; X and Y come
  // from the first call, so only their first m entries are compared.
  ASSERT_EQ(m, 4);
  EXPECT_EQ(std::vector<float>(X.begin(), X.begin() + 4), (std::vector<float>{0, 10, 10, 20}));
  EXPECT_EQ(std::vector<float>(Y.begin(), Y.begin() + 4), (std::vector<float>{1, 1, 2, 2}));
}

}  // namespace
}  // namespace velmo
