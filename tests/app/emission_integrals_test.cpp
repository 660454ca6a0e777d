// The printed spectra of a whole run against the printed cross-sections: what the tables of each
// particle type integrate to, read back from the files as a user would, for an ordinary run and
// for a long one that fills the final-state table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.hpp"
#include "results/output_fixture.hpp"
#include "results/particle_tables.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using velmo::testing::TempDir;

constexpr double kDeg = M_PI / 180;

// A run with every particle type tallied.  The angular windows sit in the middle of 10-degree bins
// of the angular distributions; the first energy window takes every energy.
std::string spectra_deck(const std::string& rec5, int khist, const std::string& rec7,
                         const std::string& t0) {
  const std::string angles = "  15.0  45.0  75.0 105.0 135.0 165.0  25.0  85.0 155.0\n";
  return "spectra\nSpectra against cross-sections\n3 1 0 1 1 0\n"
         "N" +
         angles +
         "    0.0 999.0   0.0   2.0   2.0   5.0   5.0  10.0  10.0  20.0\n"
         "P" +
         angles +
         "    0.0 999.0   0.0   4.0   4.0   8.0   8.0  12.0  12.0  25.0\n"
         "A" +
         angles + "    0.0 999.0   0.0   5.0   5.0  10.0  10.0  15.0  15.0  30.0\n" + rec5 + "\n" +
         std::to_string(khist) + "\n" + rec7 + "\n" + t0 + "\n";
}
const double kWindow[9] = {15, 45, 75, 105, 135, 165, 25, 85, 155};

// The 19 columns of a particle table, row by row.
std::vector<std::array<double, 19>> table_rows(const std::string& text) {
  std::vector<std::array<double, 19>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::array<double, 19> r{};
    for (int c = 0; c < 19; ++c) r[c] = std::stod(line.substr(1 + 10 * c, 10));
    rows.push_back(r);
  }
  return rows;
}

// The integral of a step curve (x in column cx, y in column cy) with the measure w(a, b) of each
// interval; vertical steps have no measure.
template <class Measure>
double integral(const std::vector<std::array<double, 19>>& rows, int cx, int cy, Measure w) {
  double sum = 0;
  for (std::size_t k = 0; k + 1 < rows.size(); ++k)
    if (rows[k + 1][cx] > rows[k][cx])
      sum += 0.5 * (rows[k][cy] + rows[k + 1][cy]) * w(rows[k][cx], rows[k + 1][cx]);
  return sum;
}
double energy(double a, double b) { return b - a; }
double solid_angle(double a, double b) {
  return 2 * M_PI * (std::cos(a * kDeg) - std::cos(b * kDeg));
}

// The values of a line after its label.
std::vector<double> numbers_after(const std::string& text, const std::string& label) {
  const std::size_t p = text.find(label);
  std::vector<double> v;
  if (p == std::string::npos) return v;
  std::istringstream in(text.substr(p + label.size(), text.find('\n', p) - p - label.size()));
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// Every spectrum integrates to its production cross-section (the table's three significant digits
// allow 1 %), the precompound part to the nonelastic cross-section times the precompound
// multiplicity, and the angular distribution over all energies, integrated over the sphere, to the
// same production cross-section.  Each angular window, integrated over energy, agrees with the
// 10-degree bin of the angular distribution that holds it, within 4 standard deviations of their
// counts.
void check_spectra(const std::string& deck, const std::string& projectile_line, bool fills) {
  TempDir dir;
  dir.write("velmo.dat", deck);
  std::ostringstream console;
  ASSERT_EQ(run_velmo(dir.path(), console), 0) << console.str();
  const std::string sho = dir.read("spectra .sho"), ful = dir.read("spectra .ful");
  const std::string mlt = dir.read("spectra .mlt");
  // A run whose final-state table fills says so, and every normalisation uses the events it ran.
  EXPECT_EQ(ful.find("can not be treated: arrays of C-blocks MASOUT are overfilled") !=
                std::string::npos,
            fills);
  const std::vector<double> events = numbers_after(ful, " Events ");
  ASSERT_EQ(events.size(), 1u);
  const std::vector<double> csnon = numbers_after(sho, projectile_line);
  ASSERT_EQ(csnon.size(), 4u) << sho;
  const std::vector<double> geometry = numbers_after(ful, "Geometry cross-section=");
  ASSERT_GE(geometry.size(), 1u);
  // Interacting events, and the cross-section each of them stands for (mb).
  const double interacting = events[0] * csnon[1] / geometry[0];
  const double per_count = 1000 * csnon[0] / interacting;
  const std::size_t head = mlt.find("A(SUM without D-M)\n");
  ASSERT_NE(head, std::string::npos);
  const std::vector<double> mult = numbers_after(mlt.substr(head), "A(SUM without D-M)\n");
  ASSERT_EQ(mult.size(), 11u);

  struct Type {
    const char* ext;
    const char* production;
    int pre;
  };
  for (const Type& t :
       {Type{".nnn", " NEUTRON PRODUCTION", 3}, Type{".ppp", "  PROTON PRODUCTION", 4},
        Type{".aaa", "   ALPHA PRODUCTION", 9}}) {
    SCOPED_TRACE(t.ext);
    const auto rows = table_rows(dir.read(std::string("spectra ") + t.ext));
    ASSERT_EQ(rows.size(), 42u);
    const std::vector<double> prod = numbers_after(sho, t.production);
    ASSERT_EQ(prod.size(), 4u);
    const double sigma = 1000 * prod[0];
    ASSERT_GT(sigma, 0);
    EXPECT_NEAR(integral(rows, 0, 3, energy), sigma, 0.01 * sigma);
    const double pre = 1000 * csnon[0] * mult[t.pre];  // the .mlt prints 3 decimals
    EXPECT_NEAR(integral(rows, 0, 1, energy), pre, 0.01 * pre + 1000 * csnon[0] * 0.0005);
    EXPECT_NEAR(999 * integral(rows, 13, 14, solid_angle), sigma, 0.01 * sigma);
    if (sigma < 500) continue;  // too few alphas for the windows
    int checked = 0;
    for (int w = 0; w < 9; ++w) {
      SCOPED_TRACE(kWindow[w]);
      const double in_window = integral(rows, 0, 4 + w, energy);  // mb/sr
      const int bin = static_cast<int>(kWindow[w] / 10);
      const double in_bin =
          999 * rows[2 * bin][14];  // mb/sr, from the distribution over all energies
      const double n_window = in_window * solid_angle(kWindow[w] - 4, kWindow[w] + 4) / per_count;
      const double n_bin = in_bin * solid_angle(10 * bin, 10 * bin + 10) / per_count;
      if (n_window < 50) continue;  // too few in this window for a check
      ++checked;
      EXPECT_NEAR(in_window, in_bin, 4 * in_bin * std::sqrt(1 / n_window - 1 / n_bin));
    }
    EXPECT_GE(checked, 7);
  }
}

TEST(Spectra, IntegralsAgreeWithTheCrossSections) {
  {
    SCOPED_TRACE("p + Fe-56 at 62 MeV");
    check_spectra(spectra_deck("0.05 8.0 0.2 4 1", 8000, "2 26.0 56.0", "62.0"), "62.00 PROTON  ",
                  false);
  }
  {
    SCOPED_TRACE("p + Pb-208 at 800 MeV, a run that fills the final-state table");
    check_spectra(spectra_deck("0.02 10.0 0.1 4 1", 5000, "2 82.0 208.0", "800.0"),
                  "800.00 PROTON  ", true);
  }
}

// The integral printed under the precompound plot is the cross-section its table column holds: the
// sum of the column times the bin widths, read back from the printed table.  Every bin is filled,
// the top one (the highest emission energies) included, and each value prints exactly.
TEST(Spectra, PrintedPrecompoundIntegralIsTheSumOfItsTable) {
  velmo::testing::OutputFixture f;
  EmissionTallies& tally = f.ctx->tally;
  for (int i = 1; i <= 21; ++i) tally.EGRID(i) = 2.0f * static_cast<float>(i - 1);
  for (int i = 2; i <= 21; ++i) {
    tally.SPPRE(i, 1) = 2 * i;  // i mb/MeV with one count 1 mb and bins of 2 MeV
    tally.SPEQ(i, 1) = 7;
  }
  SPECOUT(*f.ctx, 0.001f, 1);
  const std::vector<double> printed = numbers_after(f.text(8), "C\223MMA ");
  ASSERT_EQ(printed.size(), 1u) << f.text(8);
  const auto rows = table_rows(f.text(71));
  ASSERT_EQ(rows.size(), 42u);
  EXPECT_DOUBLE_EQ(rows[41][0], 40.0);
  EXPECT_DOUBLE_EQ(rows[40][1], 21.0);  // the top bin
  EXPECT_NEAR(integral(rows, 0, 1, energy), 460.0, 1e-9);
  EXPECT_NEAR(printed[0], integral(rows, 0, 1, energy), 1e-9);
}

}  // namespace
}  // namespace velmo
