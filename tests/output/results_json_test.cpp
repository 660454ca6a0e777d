// JOBNAM.json: its values against the text files, its uncertainties against the spread of
// independent runs, and the way the file is replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cascade/cascad.hpp"
#include "output/results_json.hpp"
#include "output/tally_statistics.hpp"
#include "run/driver.hpp"
#include "support/golden_deck.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using nlohmann::json;
using velmo::testing::golden_deck;
using velmo::testing::TempDir;

// The numbers that follow `label` on its line, from the first occurrence at or after `from`.
std::vector<double> numbers_after(const std::string& text, const std::string& label,
                                  std::size_t from = 0) {
  std::vector<double> v;
  std::size_t p = text.find(label, from);
  if (p == std::string::npos) return v;
  std::istringstream line(text.substr(p + label.size(), text.find('\n', p) - p - label.size()));
  double x;
  while (line >> x) v.push_back(x);
  return v;
}

// Printed with `digits` significant digits: equal within half a unit of the last one.
void expect_printed(double printed, double value, int digits, const std::string& what) {
  const double unit =
      value == 0.0 ? 1e-30 : std::pow(10.0, std::floor(std::log10(std::abs(value))) + 1 - digits);
  EXPECT_NEAR(printed, value, 0.51 * unit) << what;
}

const char* const NORMS[] = {"barashenkov", "geometry", "optical", "chatterjee"};

// The proton deck has two tasks, spectra, the residual library and selected reactions.
TEST(ResultsJson, ValuesAreThoseOfTheTextFiles) {
  TempDir dir;
  dir.write("velmo.dat", golden_deck("proton"));
  std::ostringstream console;
  ASSERT_EQ(run_velmo(dir.path(), console), 0) << console.str();
  const json doc = json::parse(dir.read("goldprot.json"));
  const std::string ful = dir.read("goldprot.ful"), sho = dir.read("goldprot.sho");
  const std::string lib = dir.read("goldprot.lib"), nnn = dir.read("goldprot.nnn");
  ASSERT_EQ(doc["tasks"].size(), 2u);
  EXPECT_EQ(doc["run"]["deck"], golden_deck("proton"));
  const json& task = doc["tasks"][0];
  EXPECT_EQ(task["T0_MeV"], 62.0);
  EXPECT_EQ(task["events"]["run"], 200);

  // Nonelastic cross-sections and production rows of the first task.
  const std::vector<double> csnon = numbers_after(ful, " CSNON  ");
  ASSERT_EQ(csnon.size(), 5u);  // the normalisation flag 1.0, then the four columns
  const std::vector<double> csnon_sho = numbers_after(sho, "PROTON  ");
  ASSERT_EQ(csnon_sho.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const double v = task["nonelastic_b"][NORMS[k]]["value"];
    expect_printed(csnon[static_cast<std::size_t>(k) + 1], v, 4, NORMS[k]);
    expect_printed(csnon_sho[static_cast<std::size_t>(k)], v, 4, NORMS[k]);
  }
  EXPECT_GT(task["nonelastic_b"]["geometry"]["sigma"].get<double>(), 0.0);
  EXPECT_EQ(task["nonelastic_b"]["barashenkov"]["sigma"], 0.0);
  const std::pair<const char*, const char*> rows[] = {
      {" NEUTRON PRODUCTION", "n"}, {"  PROTON PRODUCTION", "p"}, {"   ALPHA PRODUCTION", "alpha"},
      {"     H-2 PRODUCTION", "d"}, {"     H-3 PRODUCTION", "t"}, {"    HE-3 PRODUCTION", "He3"}};
  for (const auto& [label, key] : rows) {
    const std::vector<double> printed = numbers_after(ful, label);
    ASSERT_EQ(printed.size(), 4u) << label;
    for (int k = 0; k < 4; ++k)
      expect_printed(printed[static_cast<std::size_t>(k)],
                     task["particles"][key]["production_b"][NORMS[k]]["total"]["value"], 4,
                     label);
  }
  const json& n = task["particles"]["n"];
  EXPECT_GT(n["production_b"]["optical"]["total"]["sigma"].get<double>(), 0.0);
  EXPECT_NEAR(n["multiplicity"]["total"]["value"].get<double>(),
              n["multiplicity"]["pre_equilibrium"]["value"].get<double>() +
                  n["multiplicity"]["equilibrium"]["value"].get<double>(),
              1e-5);

  // One spectrum bin: the third row of the neutron table steps the bin 0 .. 3.1 MeV; its columns
  // B, C, D are the pre-equilibrium, equilibrium and total values.
  std::istringstream table(nnn);
  std::string line;
  for (int r = 0; r < 4; ++r) std::getline(table, line);  // T0 line, heading, rows 1 and 2
  std::getline(table, line);
  std::istringstream row(line);
  double e, pre, eq, tot;
  row >> e >> pre >> eq >> tot;
  const json& sp = task["spectra"]["n"];
  expect_printed(e, sp["energy_edges_MeV"][1], 2, "edge");
  expect_printed(pre, sp["pre_equilibrium_mb_per_MeV"]["value"][1], 2, "pre");
  expect_printed(eq, sp["equilibrium_mb_per_MeV"]["value"][1], 2, "eq");
  expect_printed(tot, sp["total_mb_per_MeV"]["value"][1], 2, "total");
  EXPECT_GT(sp["total_mb_per_MeV"]["sigma"][1].get<double>(), 0.0);

  // One residual yield: the first nuclide of the library, Z = 27, A = 56.
  const json& res = task["residual_yields_mb"];
  const std::vector<double> yield = numbers_after(lib, "     56\n");
  ASSERT_FALSE(yield.empty());
  bool found = false;
  for (std::size_t i = 0; i < res["Z"].size(); ++i)
    if (res["Z"][i] == 27 && res["A"][i] == 56) {
      expect_printed(yield[0], res["value"][i], 3, "yield of Co-56");
      EXPECT_GT(res["sigma"][i].get<double>(), 0.0);
      found = true;
    }
  EXPECT_TRUE(found);
}

// The reported uncertainty against the spread of the same quantities over 20 independent runs
// (seeds far apart on the stream).  The mean ratio of reported to observed standard deviation
// over several quantities must lie within 30 % of 1.
TEST(ResultsJson, UncertaintiesMatchTheSpreadOverSeeds) {
  const std::string deck =
      "spread\n"
      "p + Fe-56 at 62 MeV\n"
      "1 1 0 0 1 10\n"
      "N  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0\n"
      "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0 100.0\n"
      "0.05 8.0 0.2 4 1\n"
      "2000\n"
      "2 26.0 56.0\n"
      "62.0\n";
  TempDir dir;
  dir.write("velmo.dat", deck);
  struct Quantity {
    const char* name;
    json::json_pointer where;  // an object with "value" and "sigma"
    int bin;                   // index into their arrays, or -1
  };
  const Quantity quantities[] = {
      {"geometry nonelastic", json::json_pointer("/nonelastic_b/geometry"), -1},
      {"neutron multiplicity", json::json_pointer("/particles/n/multiplicity/total"), -1},
      {"proton production", json::json_pointer("/particles/p/production_b/barashenkov/total"), -1},
      {"alpha production", json::json_pointer("/particles/alpha/production_b/barashenkov/total"), -1},
      {"displacements", json::json_pointer("/displacements_per_interaction"), -1},
      {"neutrons 3-6 MeV", json::json_pointer("/spectra/n/total_mb_per_MeV"), 2},
      {"pre-equilibrium neutrons 15-18 MeV",
       json::json_pointer("/spectra/n/pre_equilibrium_mb_per_MeV"), 6},
      {"neutrons at 30 degrees, 3-6 MeV",
       json::json_pointer("/spectra/n/double_differential_mb_per_sr_MeV/1"), 2},
      {"neutrons 1-5 MeV at 40-50 degrees",
       json::json_pointer("/spectra/n/angular_distributions_mb_per_sr_MeV/0"), 4},
  };
  constexpr std::size_t NQ = std::size(quantities);
  const int SEEDS = 20;
  std::vector<double> values[NQ], sigmas[NQ];
  for (int k = 0; k < SEEDS; ++k) {
    std::ostringstream console;
    auto ctx = std::make_unique<RunContext>(console);
    ASSERT_TRUE(InputUnit::load(dir.path() / "velmo.dat", "velmo.dat", ctx->deck));
    ctx->params.JOBNAM = read_job_name(ctx->deck);
    ctx->rng.state =
        static_cast<std::int32_t>(1 + (static_cast<std::int64_t>(k + 1) * 1103515245LL) % 2147483646LL);
    ctx->results.start(dir.path(), ctx->params.JOBNAM, RunDescription{});
    read_header(ctx->deck, ctx->params, ctx->fixed, ctx->console(), ctx->iout(), ctx->iout2());
    run_tasks(*ctx, CASCAD);
    const json task = json::parse(dir.read("spread  .json"))["tasks"][0];
    for (std::size_t q = 0; q < NQ; ++q) {
      const json& j = task[quantities[q].where];
      const int b = quantities[q].bin;
      values[q].push_back(b < 0 ? j["value"] : j["value"][static_cast<std::size_t>(b)]);
      sigmas[q].push_back(b < 0 ? j["sigma"] : j["sigma"][static_cast<std::size_t>(b)]);
    }
  }
  double sum_ratio = 0.0;
  for (std::size_t q = 0; q < NQ; ++q) {
    double mean = 0.0, reported = 0.0;
    for (int k = 0; k < SEEDS; ++k) {
      mean += values[q][static_cast<std::size_t>(k)] / SEEDS;
      reported += sigmas[q][static_cast<std::size_t>(k)] / SEEDS;
    }
    double var = 0.0;
    for (double v : values[q]) var += (v - mean) * (v - mean) / (SEEDS - 1);
    ASSERT_GT(var, 0.0) << quantities[q].name;
    const double ratio = reported / std::sqrt(var);
    std::cout << quantities[q].name << ": reported " << reported << ", observed "
              << std::sqrt(var) << ", ratio " << ratio << "\n";
    sum_ratio += ratio;
  }
  EXPECT_NEAR(sum_ratio / static_cast<double>(NQ), 1.0, 0.3);
}

// Uncertainties from batches of equal size, against closed forms: the total of B batches has the
// standard deviation sqrt(B) s, s the spread of the batch contributions; a ratio to the interacting
// events whose numerator moves with them in every batch has none; a numerator that is the same in
// every batch leaves the ratio the relative uncertainty of the interacting events.
TEST(TallyStatistics, BatchSpreadAndRatiosToTheInteractingEvents) {
  std::ostringstream console;
  auto ctx = std::make_unique<RunContext>(console);
  TallyStatistics st;
  st.start_task(*ctx);
  const double s_b[] = {180, 195, 170, 205, 190, 188, 176, 199};  // interacting events per batch
  constexpr double B = std::size(s_b);
  double mean = 0, ss = 0;
  for (double s : s_b) mean += s / B;
  for (double s : s_b) ss += (s - mean) * (s - mean);
  const double sigma_s = std::sqrt(B * ss / (B - 1));

  struct Case {
    const char* what;
    double slope, constant;  // the bin's contribution per batch: slope s_b + constant
    double sigma_total, sigma_ratio;
  };
  const double S = mean * B;
  const Case cases[] = {
      {"equal to the interacting events", 1.0, 0.0, sigma_s, 0.0},
      {"a fixed share of them", 0.37, 0.0, 0.37 * sigma_s, 0.0},
      {"the same in every batch", 0.0, 50.0, 0.0, 50.0 * B / S * sigma_s},
  };
  const int first = st.layout().hrec;
  std::vector<double> scalars(SC_COUNT), bins(static_cast<std::size_t>(st.layout().size));
  for (double s : s_b) {
    scalars[SC_S] = s;
    for (std::size_t c = 0; c < std::size(cases); ++c)
      bins[static_cast<std::size_t>(first) + c] = cases[c].slope * s + cases[c].constant;
    st.add_batch(scalars, bins, 200);
  }
  EXPECT_NEAR(st.scalar_cov(SC_S, SC_S), sigma_s * sigma_s, 1e-9 * sigma_s * sigma_s);
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c].what);
    const int j = first + static_cast<int>(c);
    EXPECT_NEAR(st.bin_sigma(j, 0), cases[c].sigma_total, 1e-6 * sigma_s);
    EXPECT_NEAR(st.bin_sigma(j, -1), cases[c].sigma_ratio, 1e-6 * sigma_s);
  }
}

TEST(ResultsJson, FileIsReplacedWithoutFollowingLinks) {
  TempDir dir, elsewhere;
  elsewhere.write("victim", "keep");
  const auto target = dir.path() / "job.json";
  std::filesystem::create_symlink(elsewhere.path() / "victim", target);
  std::filesystem::create_symlink(elsewhere.path() / "victim", dir.path() / "job.json.tmp");
  EXPECT_EQ(replace_file_atomically(target, "{}\n"), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  EXPECT_EQ(dir.read("job.json"), "{}\n");
  EXPECT_FALSE(dir.exists("job.json.tmp"));
  EXPECT_EQ(elsewhere.read("victim"), "keep");
  // A folder that cannot take the file: the reason comes back.
  EXPECT_EQ(replace_file_atomically(dir.path() / "missing" / "job.json", "{}"), ENOENT);
}

}  // namespace
}  // namespace velmo
