// JOBNAM.json: its values against the text files, its uncertainties against the spread of
// independent runs, how a run's ending is recorded, and the way the file is replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/deck.hpp"
#include "app/driver.hpp"
#include "base/errors.hpp"
#include "cascade/massiv.hpp"
#include "event/cascad.hpp"
#include "results/results_json.hpp"
#include "results/tally_statistics.hpp"
#include "support/golden_deck.hpp"
#include "support/json_text.hpp"
#include "support/run_files.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using nlohmann::json;
using velmo::testing::bytes_of;
using velmo::testing::golden_deck;
using velmo::testing::sho_task_energies;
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
// Runs the proton golden deck in dir and gives its document.
json proton_run(const TempDir& dir) {
  dir.write("velmo.dat", golden_deck("proton"));
  std::ostringstream console;
  EXPECT_EQ(run_velmo(dir.path(), console), 0) << console.str();
  return json::parse(dir.read("goldprot.json"));
}

TEST(ResultsJson, ValuesAreThoseOfTheTextFiles) {
  TempDir dir;
  const json doc = proton_run(dir);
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
    const double v = task["nonelastic_mb"][NORMS[k]]["value"].get<double>() / 1000;
    expect_printed(csnon[static_cast<std::size_t>(k) + 1], v, 4, NORMS[k]);
    expect_printed(csnon_sho[static_cast<std::size_t>(k)], v, 4, NORMS[k]);
  }
  EXPECT_GT(task["nonelastic_mb"]["geometry"]["sigma"].get<double>(), 0.0);
  EXPECT_EQ(task["nonelastic_mb"]["barashenkov"]["sigma"], 0.0);
  const std::pair<const char*, const char*> rows[] = {
      {" NEUTRON PRODUCTION", "n"}, {"  PROTON PRODUCTION", "p"}, {"   ALPHA PRODUCTION", "alpha"},
      {"     H-2 PRODUCTION", "d"}, {"     H-3 PRODUCTION", "t"}, {"    HE-3 PRODUCTION", "He3"}};
  for (const auto& [label, key] : rows) {
    const std::vector<double> printed = numbers_after(ful, label);
    ASSERT_EQ(printed.size(), 4u) << label;
    for (int k = 0; k < 4; ++k)
      expect_printed(
          printed[static_cast<std::size_t>(k)],
          task["particles"][key]["production_mb"][NORMS[k]]["total"]["value"].get<double>() / 1000,
          4, label);
  }
  const json& n = task["particles"]["n"];
  EXPECT_GT(n["production_mb"]["optical"]["total"]["sigma"].get<double>(), 0.0);
  EXPECT_NEAR(n["multiplicity"]["total"]["value"].get<double>(),
              n["multiplicity"]["pre_equilibrium"]["value"].get<double>() +
                  n["multiplicity"]["equilibrium"]["value"].get<double>(),
              1e-5);

  // One spectrum bin: the third row of the neutron table steps the bin 0 .. 3.1 MeV, the first of
  // the document's series; its columns B, C, D are the pre-equilibrium, equilibrium and total
  // values.
  std::istringstream table(nnn);
  std::string line;
  for (int r = 0; r < 4; ++r) std::getline(table, line);  // T0 line, heading, rows 1 and 2
  std::getline(table, line);
  std::istringstream row(line);
  double e, pre, eq, tot;
  row >> e >> pre >> eq >> tot;
  const json& sp = task["spectra"]["n"];
  expect_printed(e, sp["energy_edges_MeV"][1], 2, "edge");
  expect_printed(pre, sp["pre_equilibrium_mb_per_MeV"]["value"][0], 2, "pre");
  expect_printed(eq, sp["equilibrium_mb_per_MeV"]["value"][0], 2, "eq");
  expect_printed(tot, sp["total_mb_per_MeV"]["value"][0], 2, "total");
  EXPECT_GT(sp["total_mb_per_MeV"]["sigma"][0].get<double>(), 0.0);

  // One residual yield: the first nuclide of the library, Z = 27, A = 56.
  const json& res = task["residual_yields_mb"];
  const std::vector<double> yield = numbers_after(lib, "     56\n");
  ASSERT_FALSE(yield.empty());
  bool found = false;
  for (std::size_t i = 0; i < res["Z"].size(); ++i)
    if (res["Z"][i] == 27 && res["A"][i] == 56) {
      EXPECT_EQ(res["nuclide"][i], "Co-56");
      expect_printed(yield[0], res["value"][i], 3, "yield of Co-56");
      EXPECT_GT(res["sigma"][i].get<double>(), 0.0);
      found = true;
    }
  EXPECT_TRUE(found);
}

// Every single value that events tally keeps the rule of its fields: no hits exactly when it has
// no sigma, and then its value is 0 and one_event bounds it; a value with hits was reached. The
// run has what tends to break it: stage splits where every particle of a kind left in one stage
// (or none did), the parametrised triton and helium-3 term (INFDEN 11) beside tritons never
// counted, both models.
void expect_hits_rule(const json& o, const std::string& at, int& checked) {
  if (o.is_object() && o.contains("hits") && o["hits"].is_number() && o.contains("value") &&
      o["value"].is_number()) {
    ++checked;
    const std::int64_t hits = o["hits"];
    EXPECT_EQ(hits == 0, o["sigma"].is_null()) << at << " " << o.dump();
    if (hits == 0) {
      EXPECT_EQ(o["value"].get<double>(), 0.0) << at << " " << o.dump();
      EXPECT_TRUE(o.contains("one_event")) << at;
    }
    return;
  }
  if (!o.is_object() && !o.is_array()) return;
  for (auto it = o.begin(); it != o.end(); ++it)
    expect_hits_rule(*it, at + "/" + (o.is_object() ? it.key() : "[]"), checked);
}

TEST(ResultsJson, AValueHasNoHitsExactlyWhenNoEventReachedIt) {
  for (const PhysicsModel& model : {PhysicsModel{}, PhysicsModel::improved_model()}) {
    SCOPED_TRACE(model.improved ? "improved" : "specified");
    TempDir dir;
    dir.write("velmo.dat",
              "hits    \nThe rule of hits\n3 1 0 0 11 11\n1 0 0\n0 1 0\n1 1 0\n2 2 -1\n"
              "0.05 8.0 0.2 4 1\n3000\n2 26.0 56.0\n62.0\n1\n0.95\n1\n20.0\n");
    RunOptions options;
    options.dir = dir.path();
    options.model = model;
    std::ostringstream console;
    ASSERT_EQ(run_velmo(options, console), 0) << console.str();
    const json doc = json::parse(dir.read("hits    .json"));
    int checked = 0;
    for (const json& task : doc["tasks"]) {
      json tallied = task;
      tallied.erase("counters");  // counts of the program, some never incremented
      expect_hits_rule(tallied, "", checked);
    }
    EXPECT_GT(checked, 200);
  }
}

// A counter of the whole run (the random numbers drawn, the evaporation table's overflows) gives
// what each task added: two tasks alike draw alike, the second not the sum of both.
TEST(ResultsJson, CountersOfTheRunGiveWhatEachTaskAdded) {
  TempDir dir;
  dir.write("velmo.dat",
            "twice\nTwo tasks alike\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n300\n"
            "2 26.0 56.0\n62.0\n62.0\n");
  std::ostringstream console;
  ASSERT_EQ(run_velmo(dir.path(), console), 0) << console.str();
  const json doc = json::parse(dir.read("twice   .json"));
  ASSERT_EQ(doc["tasks"].size(), 2u);
  const double first = doc["tasks"][0]["counters"]["draws"]["value"];
  const double second = doc["tasks"][1]["counters"]["draws"]["value"];
  EXPECT_GT(first, 300 * 100.0);
  EXPECT_GT(second / first, 0.8);
  EXPECT_LT(second / first, 1.25);
  EXPECT_EQ(doc["tasks"][1]["counters"]["NDIMAT"]["value"], 0.0);
}

// The series of an object and those below it, each with the edges it stands on: the nearest
// "energy_edges_MeV" or "angle_edges_deg" at its level or above.
void each_series(const json& o, const json* energy, const json* angle,
                 const std::function<void(const json&, const json&, const std::string&)>& f,
                 const std::string& at) {
  if (!o.is_object() && !o.is_array()) return;
  if (o.is_object()) {
    if (o.contains("energy_edges_MeV")) energy = &o["energy_edges_MeV"];
    if (o.contains("angle_edges_deg")) angle = &o["angle_edges_deg"];
    if (o.contains("value") && o["value"].is_array() && !o.contains("Z"))
      f(o, at.find("angular_distributions") != std::string::npos ? *angle : *energy, at);
  }
  for (auto it = o.begin(); it != o.end(); ++it)
    each_series(*it, energy, angle, f, at + "/" + (o.is_object() ? it.key() : "[]"));
}

// A document a program can use directly: every series has one value fewer than its edges; the
// numbers carry no noise of single precision (3.1, not 3.0999999046325684: at most 9 significant
// digits, the most a single-precision number needs); cross-sections are all in mb; charge and
// mass numbers are integers and nuclides are named.
TEST(ResultsJson, SeriesStandOnTheirEdgesInOneUnit) {
  TempDir dir;
  const json doc = proton_run(dir);
  EXPECT_EQ(doc["format_version"], 3);
  const json none;
  int series = 0;
  for (const json& task : doc["tasks"]) {
    each_series(
        task, &none, &none,
        [&](const json& o, const json& edges, const std::string& at) {
          ++series;
          EXPECT_EQ(edges.size(), o["value"].size() + 1) << at;
          for (const char* key : {"sigma", "hits", "one_event"})
            EXPECT_EQ(o[key].size(), o["value"].size()) << at << " " << key;
        },
        "");
    json shown = task;
    shown.erase("counters");  // counts, whole numbers of double precision
    const std::string text = shown.dump();
    const std::regex real(R"([-+]?\d+\.\d*(?:[eE][-+]?\d+)?|[-+]?\d+[eE][-+]?\d+)");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), real); m != std::sregex_iterator();
         ++m) {
      std::string digits;
      for (char c : m->str()) {
        if (c == 'e' || c == 'E') break;
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
      }
      digits.erase(0, digits.find_first_not_of('0'));
      digits.erase(digits.find_last_not_of('0') + 1);
      EXPECT_LE(digits.size(), 9u) << m->str();
    }
    EXPECT_EQ(text.find("_b\""), std::string::npos) << "a key in barn";
    EXPECT_TRUE(task["target"]["Z"].is_number_integer());
    EXPECT_EQ(task["target"]["name"], "Fe-56");
    const json& res = task["residual_yields_mb"];
    const std::map<int, std::string> symbols = {{24, "Cr"}, {25, "Mn"}, {26, "Fe"}, {27, "Co"}};
    for (std::size_t i = 0; i < res["Z"].size(); ++i) {
      ASSERT_TRUE(res["Z"][i].is_number_integer() && res["A"][i].is_number_integer());
      const int z = res["Z"][i], a = res["A"][i];
      if (symbols.count(z)) {
        EXPECT_EQ(res["nuclide"][i], symbols.at(z) + "-" + std::to_string(a));
      }
    }
    EXPECT_EQ(task["selected_reactions"]["reactions"][3]["residual"], "Mn-53");
  }
  const json& sp = doc["tasks"][0]["spectra"]["n"];
  EXPECT_EQ(sp["energy_edges_MeV"][1].dump(), "3.1") << "the step of p + Fe-56 at 62 MeV";
  EXPECT_GE(series, 2 * (2 * (3 + 9 + 5) + 1));  // n and p: 3 spectra, 9 angles, 5 windows; recoil
}

// p + Fe-56 with the spectra of all three particle types, the library of residual nuclides,
// selected reactions by residual, cluster terms (INFDEN 11) and two tasks under two normalisations.
constexpr const char* EVERY_SERIES_DECK =
    "jsonall\n"
    "p + Fe-56: every series of the results file\n"
    "2 3 0 0 11 12\n"
    "27 56\n26 56\n26 55\n-25 53\n"
    "P  15.0  30.0  45.0  60.0  75.0  90.0 110.0 130.0 160.0\n"
    "    0.0  10.0  10.0  20.0  20.0  30.0  30.0  45.0  45.0  60.0\n"
    "N   5.0  25.0  45.0  65.0  85.0 105.0 125.0 145.0 165.0\n"
    "    0.0   5.0   5.0  15.0  15.0  30.0  30.0  45.0  45.0  70.0\n"
    "A  10.0  30.0  50.0  70.0  90.0 110.0 130.0 150.0 170.0\n"
    "    0.0   8.0   8.0  14.0  14.0  20.0  20.0  30.0  30.0  30.0\n"
    "0.05 8.0 0.2 4 2\n"
    "4000\n"
    "2 26.0 56.0\n"
    "62.0\n1\n0.95\n1\n30.0\n";

// The program's events; one in ten also counts a residual at rest, in the first recoil bin, which
// the cascade itself leaves empty.
EventStatus event_with_residuals_at_rest(const EventContext& ctx) {
  const EventStatus status = CASCAD(ctx);
  if (ctx.rng.RAN() < 0.1f) ++ctx.res.HREC(1);
  return status;
}

// The parts of a text that start at each line holding `marker`: one a task.
std::vector<std::string> parts_from(const std::string& text, const std::string& marker) {
  std::vector<std::string> parts;
  auto line_start = [&](std::size_t p) {
    const std::size_t nl = text.rfind('\n', p);
    return nl == std::string::npos ? 0 : nl + 1;
  };
  for (std::size_t p = text.find(marker); p != std::string::npos;) {
    const std::size_t next = text.find(marker, p + marker.size());
    const std::size_t end = next == std::string::npos ? text.size() : line_start(next);
    parts.push_back(text.substr(line_start(p), end - line_start(p)));
    p = next;
  }
  return parts;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Fixed-width fields of a line.
std::vector<double> fields(const std::string& line, std::size_t first, std::size_t width) {
  std::vector<double> v;
  for (std::size_t at = first; at + width <= line.size(); at += width)
    v.push_back(std::stod(line.substr(at, width)));
  return v;
}

// A value of the document: a number (never null where the text prints one).
double number(const json& j, const std::string& what) {
  EXPECT_TRUE(j.is_number()) << what << ": " << j.dump();
  return j.is_number() ? j.get<double>() : NAN;
}

// A printed bin of a spectrum table against its value: an empty bin is printed as 1e-13.
void expect_table_value(double printed, const json& value, const std::string& what) {
  const double v = number(value, what);
  if (v == 0.0)
    EXPECT_EQ(printed, 1e-13) << what;
  else
    expect_printed(printed, v, 3, what);
}

// One particle's table file part (one task) against its spectra object: columns A-D the energy
// edges and the three spectra, E-M the windows' double-differential spectra, N the angle edges and
// O-S the angular distributions.  Bin b of an energy curve stands on rows 2b - 1 and 2b (bin 0 on
// row 0), bin j of an angular curve on rows 2j and 2j + 1.
void expect_particle_table(const std::string& part, const json& sp, const std::string& name) {
  const std::vector<std::string> lines = lines_of(part);
  ASSERT_EQ(lines.size(), 2u + 42u) << name;
  std::vector<std::vector<double>> rows;
  for (std::size_t r = 2; r < lines.size(); ++r)
    rows.push_back(fields(lines[r].substr(0, 191), 1, 10));
  const json& edges = sp["energy_edges_MeV"];
  ASSERT_EQ(edges.size(), 21u);
  ASSERT_EQ(sp["total_mb_per_MeV"]["value"].size(), 20u);
  const std::pair<int, const char*> energy_columns[] = {
      {1, "pre_equilibrium_mb_per_MeV"}, {2, "equilibrium_mb_per_MeV"}, {3, "total_mb_per_MeV"}};
  const json& dd = sp["double_differential_mb_per_sr_MeV"];
  ASSERT_EQ(dd.size(), 9u);
  for (std::size_t b = 0; b < 21; ++b) {
    const std::size_t r = b == 0 ? 0 : 2 * b;
    const std::string at = name + " energy bin " + std::to_string(b);
    expect_printed(rows[r][0], number(edges[b], at), 3, at + " edge");
    // The table's bin 0 holds E <= 0, which no particle reaches; the document leaves it out.
    for (const auto& [col, key] : energy_columns)
      expect_table_value(rows[r][static_cast<std::size_t>(col)],
                         b == 0 ? json(0.0) : sp[key]["value"][b - 1], at + " " + key);
    for (std::size_t w = 0; w < 9; ++w)
      expect_table_value(rows[r][4 + w], b == 0 ? json(0.0) : dd[w]["value"][b - 1],
                         at + " window " + std::to_string(w + 1));
  }
  const json& ang = sp["angular_distributions_mb_per_sr_MeV"];
  ASSERT_EQ(ang.size(), 5u);
  for (std::size_t j = 0; j < 18; ++j) {
    const std::string at = name + " angular bin " + std::to_string(j);
    EXPECT_EQ(rows[2 * j][13], number(sp["angle_edges_deg"][j], at));
    EXPECT_EQ(rows[2 * j + 1][13], number(sp["angle_edges_deg"][j + 1], at));
    for (std::size_t v = 0; v < 5; ++v)
      expect_table_value(rows[2 * j][14 + v], ang[v]["value"][j],
                         at + " energy window " + std::to_string(v + 1));
  }
}

// The recoil file's part of a task: two heading lines, 21 mid-points (10F7.3) on three lines and
// the 21 values (1P, 8E10.3) on three more.
void expect_recoil(const std::string& part, const json& rec) {
  const std::vector<std::string> lines = lines_of(part);
  ASSERT_EQ(lines.size(), 8u);
  std::vector<double> mid, value;
  for (std::size_t l = 2; l < 5; ++l)
    for (double x : fields(lines[l], 0, 7)) mid.push_back(x);
  for (std::size_t l = 5; l < 8; ++l)
    for (double x : fields(lines[l], 0, 10)) value.push_back(x);
  ASSERT_EQ(mid.size(), 21u);
  ASSERT_EQ(value.size(), 21u);
  const json& edges = rec["energy_edges_MeV"];
  ASSERT_EQ(edges.size(), 21u);
  ASSERT_EQ(rec["value"].size(), 20u);
  for (std::size_t i = 0; i < 21; ++i) {
    const std::string at = "recoil bin " + std::to_string(i);
    const double lo = number(edges[i == 0 ? 0 : i - 1], at), hi = number(edges[i], at);
    EXPECT_NEAR(mid[i], (lo + hi) / 2, 0.0006) << at;
    // The table's first bin is the residuals at rest (E = 0) divided by the step.
    const double v = i == 0 ? number(rec["at_rest_mb"]["value"], at) /
                                  (number(edges[1], at) - number(edges[0], at))
                            : number(rec["value"][i - 1], at);
    expect_printed(value[i], v, 4, at);
  }
  EXPECT_GT(value[0], 0.0);  // the residuals at rest
}

// The library's part of a task: the header, then per element a line "Z (nA)" followed by pairs of
// lines (mass numbers, cross-sections E10.3) of the isotopes with at least 0.0001 mb.
void expect_library(const std::string& part, const json& res) {
  const std::vector<std::string> lines = lines_of(part);
  std::map<std::pair<int, int>, double> printed;
  std::map<int, int> isotopes;
  int z = 0;
  for (std::size_t l = 2; l < lines.size(); ++l) {
    int element = 0, n = 0;
    if (std::sscanf(lines[l].c_str(), "%d (%dA)", &element, &n) == 2) {
      isotopes[z = element] = n;
      continue;
    }
    ASSERT_LT(l + 1, lines.size());
    const std::vector<double> a = numbers_after(lines[l], ""), v = numbers_after(lines[l + 1], "");
    ASSERT_EQ(a.size(), v.size()) << lines[l];
    for (std::size_t k = 0; k < a.size(); ++k) printed[{z, static_cast<int>(a[k])}] = v[k];
    ++l;
  }
  std::map<int, int> listed;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < res["value"].size(); ++i) {
    const int Z = res["Z"][i], A = res["A"][i];
    const std::string at = "Z=" + std::to_string(Z) + " A=" + std::to_string(A);
    ++listed[Z];
    const double v = number(res["value"][i], at);
    if (static_cast<float>(v) < 0.0001f) continue;
    ++shown;
    ASSERT_EQ(printed.count({Z, A}), 1u) << at;
    expect_printed(printed[{Z, A}], v, 3, at);
  }
  EXPECT_EQ(printed.size(), shown);
  EXPECT_EQ(isotopes, listed);
}

// Every series of the results file, bin by bin, against the table that prints it, for every task:
// the spectra of each particle and stage, the double-differential spectra, the angular
// distributions, the recoil spectrum, the residual yields, the selected reactions, the production
// rows, the nonelastic and displacement cross-sections and the multiplicities.
TEST(ResultsJson, EverySeriesIsItsPrintedTable) {
  TempDir dir;
  dir.write("velmo.dat", EVERY_SERIES_DECK);
  std::ostringstream console;
  RunOptions options;
  options.dir = dir.path();
  ASSERT_EQ(run_velmo(options, console, nullptr, event_with_residuals_at_rest), 0) << console.str();
  const json tasks = json::parse(dir.read("jsonall .json"))["tasks"];
  ASSERT_EQ(tasks.size(), 2u);
  auto per_task = [&](const std::string& file, const std::string& marker) {
    std::vector<std::string> parts = parts_from(dir.read(file), marker);
    EXPECT_EQ(parts.size(), 2u) << file;
    parts.resize(2);
    return parts;
  };
  const std::pair<const char*, const char*> particles[] = {
      {"n", "jsonall .nnn"}, {"p", "jsonall .ppp"}, {"alpha", "jsonall .aaa"}};
  for (const auto& [key, file] : particles) {
    const std::vector<std::string> parts = per_task(file, "\" T0=");
    for (std::size_t t = 0; t < 2; ++t)
      expect_particle_table(parts[t], tasks[t]["spectra"][key],
                            std::string(key) + " task " + std::to_string(t + 1));
  }
  const std::vector<std::string> recoil = per_task("d2sdedo.7r", "SUM OF RECOIL SPECTRUM");
  const std::vector<std::string> library = per_task("jsonall .lib", "1*****");
  const std::vector<std::string> selected =
      per_task("jsonall .sho", "Cross-section for selected reactions");
  const std::vector<std::string> summary = per_task("jsonall .ful", " CSNON ");
  const std::vector<std::string> mlt = per_task("jsonall .mlt", " Task");
  for (std::size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE("task " + std::to_string(t + 1));
    const json& task = tasks[t];
    expect_recoil(recoil[t], task["recoil_spectrum_mb_per_MeV"]);
    expect_library(library[t], task["residual_yields_mb"]);

    const json& reactions = task["selected_reactions"]["reactions"];
    const std::vector<std::string> lines = lines_of(selected[t]);
    ASSERT_EQ(reactions.size(), 4u);
    ASSERT_GT(lines.size(), reactions.size());
    for (std::size_t r = 0; r < reactions.size(); ++r) {
      int n = -1, p = -1, a = -1;
      double cs = 0, z = 0, A = 0;
      ASSERT_EQ(std::sscanf(lines[r + 1].c_str(), "( P,%dn%dp%da ) %lf mb Residual %lf %lf", &n, &p,
                            &a, &cs, &z, &A),
                6)
          << lines[r + 1];
      const json& o = reactions[r];
      EXPECT_EQ(o["n"], n);
      EXPECT_EQ(o["p"], p);
      EXPECT_EQ(o["alpha"], a);
      EXPECT_EQ(number(o["residual_Z"], "Z"), z);
      EXPECT_EQ(number(o["residual_A"], "A"), A);
      expect_printed(cs, number(o["cross_section_mb"]["value"], lines[r + 1]), 5, lines[r + 1]);
    }

    const std::vector<double> csnon = numbers_after(summary[t], " CSNON  ");
    const std::vector<double> csdnon = numbers_after(summary[t], " CSDNON ");
    ASSERT_EQ(csnon.size(), 5u);
    ASSERT_EQ(csdnon.size(), 5u);
    expect_printed(csdnon[0], number(task["displacements_per_interaction"]["value"], "dpa"), 4,
                   "displacements per interaction");
    for (std::size_t k = 0; k < 4; ++k) {
      expect_printed(csnon[k + 1],
                     number(task["nonelastic_mb"][NORMS[k]]["value"], NORMS[k]) / 1000, 4,
                     std::string("nonelastic ") + NORMS[k]);
      expect_printed(csdnon[k + 1],
                     number(task["displacement_mb"][NORMS[k]]["value"], NORMS[k]) / 1000, 4,
                     std::string("displacement ") + NORMS[k]);
    }
    const std::pair<const char*, const char*> rows[] = {
        {" NEUTRON PRODUCTION", "n"},     {"  PROTON PRODUCTION", "p"},
        {"   ALPHA PRODUCTION", "alpha"}, {"     H-2 PRODUCTION", "d"},
        {"     H-3 PRODUCTION", "t"},     {"    HE-3 PRODUCTION", "He3"}};
    for (const auto& [label, key] : rows) {
      const std::vector<double> printed = numbers_after(summary[t], label);
      ASSERT_EQ(printed.size(), 4u) << label;
      for (std::size_t k = 0; k < 4; ++k)
        expect_printed(
            printed[k],
            number(task["particles"][key]["production_mb"][NORMS[k]]["total"]["value"], label) /
                1000,
            4, std::string(label) + " " + NORMS[k]);
    }

    // The .mlt line, 3 decimals: N(SUM) P(SUM) T(SUM) N(PRE) P(PRE) T(PRE) N(EQU) P(EQU) T(EQU)
    // A(PRE) A(SUM).
    const std::vector<double> m = numbers_after(mlt[t], "A(SUM without D-M)\n");
    ASSERT_EQ(m.size(), 11u);
    const std::tuple<std::size_t, const char*, const char*> mult[] = {
        {0, "n", "total"},
        {1, "p", "total"},
        {3, "n", "pre_equilibrium"},
        {4, "p", "pre_equilibrium"},
        {6, "n", "equilibrium"},
        {7, "p", "equilibrium"},
        {9, "alpha", "pre_equilibrium"},
        {10, "alpha", "total"}};
    for (const auto& [col, key, stage] : mult)
      EXPECT_NEAR(m[col], number(task["particles"][key]["multiplicity"][stage]["value"], key),
                  0.00051)
          << key << " " << stage;
    const std::vector<double> exc = numbers_after(mlt[t], "after cascade stage =");
    ASSERT_EQ(exc.size(), 1u);
    EXPECT_NEAR(exc[0], number(task["average_excitation_MeV"]["value"], "excitation"), 0.00051);
  }
}

// A selected residual is its nuclide, in JOBNAM.json and in .sho: its cross-section is the yield
// of the residual-nuclide library, and one the compound nucleus Fe-57 cannot reach (more neutrons
// or protons than it holds) has negative counts and no event, never another nuclide's count.
TEST(ResultsJson, ASelectedResidualIsThatNuclide) {
  struct Case {
    const char* residual;
    int n, p;
    const char* printed;  // the start of its .sho line
  } cases[] = {
      {"Mn-56", 0, 1, "( N, 0n 1p 0a )"},   {"Fe-56", 1, 0, "( N, 1n 0p 0a )"},
      {"Fe-55", 2, 0, "( N, 2n 0p 0a )"},   {"Mn-57", -1, 1, "( N,-1n 1p 0a )"},
      {"Co-57", 1, -1, "( N, 1n-1p 0a )"},  {"Fe-58", -1, 0, "( N,-1n 0p 0a )"},
      {"Fe-70", -13, 0, "( N,**n 0p 0a )"},  // beyond the two columns
  };
  TempDir dir;
  dir.write("velmo.dat",
            "reach\nResiduals out of reach\n1 1 0 0 1 12\n25 56\n26 56\n26 55\n25 57\n27 57\n"
            "26 58\n-26 70\n0.05 8.0 0.2 4 1\n2000\n1 26.0 56.0\n14.0\n");
  std::ostringstream console;
  ASSERT_EQ(run_velmo(dir.path(), console), 0) << console.str();
  const json task = json::parse(dir.read("reach   .json"))["tasks"][0];
  const json& reactions = task["selected_reactions"]["reactions"];
  const json& yields = task["residual_yields_mb"];
  const std::vector<std::string> lines =
      lines_of(parts_from(dir.read("reach   .sho"), "Cross-section for selected reactions").at(0));
  ASSERT_EQ(reactions.size(), std::size(cases));
  ASSERT_GT(lines.size(), std::size(cases));
  for (std::size_t r = 0; r < std::size(cases); ++r) {
    const Case& c = cases[r];
    SCOPED_TRACE(c.residual);
    const json& o = reactions[r];
    EXPECT_EQ(o["residual"], c.residual);
    EXPECT_EQ(o["n"], c.n);
    EXPECT_EQ(o["p"], c.p);
    const json& cs = o["cross_section_mb"];
    std::size_t k = 0;
    while (k < yields["nuclide"].size() && yields["nuclide"][k] != c.residual) ++k;
    if (c.n < 0 || c.p < 0) {
      EXPECT_EQ(k, yields["nuclide"].size()) << "no event makes it";
      EXPECT_EQ(number(cs["value"], "value"), 0.0);
      EXPECT_EQ(cs["hits"], 0);
    } else {
      ASSERT_LT(k, yields["nuclide"].size());
      EXPECT_GT(number(cs["value"], "value"), 0.0);
      for (const char* key : {"value", "sigma"}) {
        const double v = number(yields[key][k], key);
        EXPECT_NEAR(number(cs[key], key), v, 1e-6 * v) << key;
      }
    }
    const std::string& line = lines[r + 1];
    ASSERT_EQ(line.rfind(c.printed, 0), 0u) << line;
    double printed = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + std::strlen(c.printed), "%lf mb", &printed), 1) << line;
    expect_printed(printed, number(cs["value"], line), 5, line);
  }
}

// The reported uncertainty against the spread of the same quantities over 20 independent runs
// (seeds 1 to 20: disjoint windows of the stream).  The mean ratio of reported to observed
// standard deviation over several quantities must lie within 30 % of 1.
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
      {"geometry nonelastic", json::json_pointer("/nonelastic_mb/geometry"), -1},
      {"neutron multiplicity", json::json_pointer("/particles/n/multiplicity/total"), -1},
      {"proton production", json::json_pointer("/particles/p/production_mb/barashenkov/total"), -1},
      {"alpha production", json::json_pointer("/particles/alpha/production_mb/barashenkov/total"),
       -1},
      {"displacements", json::json_pointer("/displacements_per_interaction"), -1},
      {"neutrons 3-6 MeV", json::json_pointer("/spectra/n/total_mb_per_MeV"), 1},
      {"pre-equilibrium neutrons 15-18 MeV",
       json::json_pointer("/spectra/n/pre_equilibrium_mb_per_MeV"), 5},
      {"neutrons at 30 degrees, 3-6 MeV",
       json::json_pointer("/spectra/n/double_differential_mb_per_sr_MeV/1"), 1},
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
    ctx->rng.state = Rng::window_start(k + 1);
    ctx->results.start(ctx->params.JOBNAM, deck, RunDescription{});
    read_header(ctx->deck, ctx->params, ctx->fixed, ctx->console(), ctx->iout(), ctx->iout2());
    run_tasks(*ctx, CASCAD);
    const json task = json::parse(ctx->results.text())["tasks"][0];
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
    std::cout << quantities[q].name << ": reported " << reported << ", observed " << std::sqrt(var)
              << ", ratio " << ratio << "\n";
    sum_ratio += ratio;
  }
  EXPECT_NEAR(sum_ratio / static_cast<double>(NQ), 1.0, 0.3);
}

// The incident energies of the tasks a document holds.
std::vector<double> task_energies(const json& doc) {
  std::vector<double> t0;
  for (const json& t : doc["tasks"]) t0.push_back(t["T0_MeV"]);
  return t0;
}

// Event routines that end the run in the first event of task 2 in each way a run can end (and a
// signal at the end of task 1).
EventStatus stop_in_task_2(const EventContext& ctx) {
  if (ctx.driver.task == 2) throw RunStop("scripted stop");
  return CASCAD(ctx);
}
EventStatus stop_not_utf8_in_task_2(const EventContext& ctx) {  // a stop quoting a byte of the deck
  if (ctx.driver.task == 2) throw RunStop("scripted stop \xfc");
  return CASCAD(ctx);
}
EventStatus signal_in_task_1(const EventContext& ctx) {  // of one event: taken before task 2
  if (ctx.driver.task == 1) std::raise(SIGTERM);
  return CASCAD(ctx);
}
EventStatus signal_in_task_2(const EventContext& ctx) {
  if (ctx.driver.task == 2 && ctx.driver.NREJ == 0) std::raise(SIGTERM);  // ends before event 2
  return CASCAD(ctx);
}
EventStatus fault_in_task_2(const EventContext& ctx) {
  if (ctx.driver.task == 2) throw std::logic_error("scripted fault");
  return CASCAD(ctx);
}

// However the run ends, the document it leaves in place of the previous run's says how, and holds
// exactly the tasks of the text files.  (A deck refused before the first event leaves the previous
// run's document as it is: see the tests of the deck's verdict.)
TEST(ResultsJson, TheDocumentSaysHowTheRunEnded) {
  const std::string header = "ends\nEndings\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n";
  const std::string three = "5\n2 26.0 56.0\n20.0\n30.0\n40.0\n";
  struct Case {
    const char* what;
    std::string deck;
    EventRoutine event;
    int status;           // -1: the run ends with an internal error (an exception)
    const char* ending;   // run.ending.status
    const char* message;  // held by run.ending.message
    std::size_t tasks;
  };
  const Case cases[] = {
      {"complete", header + three, CASCAD, EXIT_NORMAL, "complete", "", 3},
      {"stop in task 2", header + three, stop_in_task_2, EXIT_STOP, "stopped", "scripted stop", 1},
      {"stop quoting a byte not UTF-8", header + three, stop_not_utf8_in_task_2, EXIT_STOP,
       "stopped", "scripted stop \xfc", 1},
      {"SIGTERM in task 2", header + three, signal_in_task_2, 128 + SIGTERM, "interrupted",
       "Run interrupted by SIGTERM at event 2 of task 2 (T0 = 30 MeV)", 1},
      {"SIGTERM between tasks 1 and 2", header + "1\n2 26.0 56.0\n20.0\n30.0\n40.0\n",
       signal_in_task_1, 128 + SIGTERM, "interrupted",
       "Run interrupted by SIGTERM at event 1 of task 2 (T0 = 30 MeV)", 1},
      {"internal error in task 2", header + three, fault_in_task_2, -1, "failed",
       "internal error: scripted fault", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("velmo.dat", c.deck);
    dir.write("ends    .json", R"({"run": {"ending": {"status": "complete"}}, "tasks": [{}]})");
    RunOptions options;
    options.dir = dir.path();
    std::ostringstream console;
    int status = -1;
    try {
      status = run_velmo(options, console, nullptr, c.event);
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(status, c.status) << console.str();
    const json doc = json::parse(dir.read("ends    .json"));
    const json& ending = doc["run"]["ending"];
    EXPECT_EQ(ending["status"], c.ending);
    if (c.status >= 0) {
      EXPECT_EQ(ending["exit_status"], c.status);
    }
    const std::string message = ending.contains("message") ? bytes_of(ending, "message") : "";
    EXPECT_NE(message.find(c.message), std::string::npos) << ending;
    EXPECT_EQ(ending.contains("signal"), c.status == 128 + SIGTERM);
    EXPECT_EQ(doc["tasks"].size(), c.tasks);
    EXPECT_EQ(task_energies(doc), sho_task_energies(dir.read("ends    .sho")));
  }
}

// An event of one of 1600 final states (numbers of cascade and evaporated neutrons), counted by
// the final-state table as a real event is.
EventStatus one_of_1600_final_states(const EventContext& ctx) {
  EventState& ev = ctx.ev;
  ev = EventState{};
  ev.NCASN = static_cast<int>(40.0f * ctx.rng.RAN());
  ev.NEVN = static_cast<int>(40.0f * ctx.rng.RAN());
  return MASSIV(ctx) ? EventStatus::storage_full : EventStatus::done;
}

// The parallel mode's final-state table has no limit of rows; the batch statistics hold the first
// MAXKN (990) of them.  The rows past those have a value and no sigma, never a count read from
// elsewhere; the rows within them a count of batches no larger than the task's.
TEST(ResultsJson, FinalStatesPastTheTablesSizeHaveNoUncertainty) {
  TempDir dir;
  dir.write("velmo.dat",
            "many\nMany final states\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n20000\n"
            "1 26.0 56.0\n14.0\n");
  RunOptions options;
  options.dir = dir.path();
  options.threads = 2;
  std::ostringstream console;
  ASSERT_EQ(run_velmo(options, console, nullptr, one_of_1600_final_states), EXIT_NORMAL)
      << console.str();
  const json doc = json::parse(dir.read("many    .json"));
  const json& task = doc["tasks"][0];
  const json& rows = task["final_states"];
  ASSERT_GT(rows.size(), static_cast<std::size_t>(MAXKN) + 500);
  const std::int64_t batches = task["batches"]["count"];
  std::int64_t events = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k + 1);
    const json& cs = rows[k]["cross_section_mb"];
    events += rows[k]["events"].get<std::int64_t>();
    if (k < static_cast<std::size_t>(MAXKN)) {
      ASSERT_TRUE(cs["hits"].is_number_integer()) << cs;
      EXPECT_GE(cs["hits"].get<std::int64_t>(), 1);
      EXPECT_LE(cs["hits"].get<std::int64_t>(), batches);
      ASSERT_TRUE(cs["sigma"].is_number()) << cs;
      EXPECT_LE(cs["sigma"].get<double>(), cs["value"].get<double>() * 2.0) << cs;
    } else {
      EXPECT_TRUE(cs["sigma"].is_null()) << cs;
      EXPECT_FALSE(cs.contains("hits")) << cs;
      EXPECT_GT(cs["value"].get<double>(), 0.0);
    }
  }
  EXPECT_EQ(events, 20000);
}

// The version is the one --version prints; the start time is the moment of the start, in UTC.
TEST(ResultsJson, RunObjectNamesVersionAndStartTime) {
  std::string printed;
  {
    FILE* p = popen(VELMO_BINARY " --version", "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) printed += buf;
    ASSERT_EQ(pclose(p), 0);
  }
  // The clock the document reads: std::time may read a coarser one, a tick behind it, and put a
  // second boundary between the two.
  auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  const std::time_t before = now();
  ResultsDocument doc;
  doc.start("job", "deck\n", RunDescription{});
  const std::time_t after = now();
  const json run = json::parse(doc.text())["run"];
  EXPECT_EQ("velmo " + run["version"].get<std::string>() + "\n", printed);
  const std::string start = run["start_time"];
  std::tm tm{};
  const char* end = strptime(start.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  ASSERT_TRUE(end != nullptr && *end == '\0') << start;
  const std::time_t t = timegm(&tm);
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
  EXPECT_EQ(run["ending"]["status"], "running");
}

// Text of the deck reaches the document whatever its bytes: as it is when it is UTF-8 (as the
// JSON library, strict, judges it), and otherwise also as its bytes in hex.
TEST(ResultsJson, DeckTextOfAnyBytesIsKeptLosslessly) {
  const std::string cases[] = {
      "plain",
      "M\xc3\xbcller",
      "\xe2\x82\xac 3 bytes",
      "\xf0\x9f\x98\x80 4 bytes",
      "M\xfcller",
      "\xc0\xaf",
      "\xe0\x9f\xbf",
      "\xed\xa0\x80",
      "\xf0\x8f\xbf\xbf",
      "\xf4\x90\x80\x80",
      "\xf5\x80\x80\x80",
      "cut \xe2\x82",
      "\x80 stray",
      std::string("nul \0 byte", 10),
      "\xff\xfe",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    bool utf8 = true;
    try {
      (void)json(bytes).dump();
    } catch (const json::type_error&) {
      utf8 = false;
    }
    ResultsDocument doc;
    doc.start(bytes, "deck " + bytes, RunDescription{});
    doc.set_title(bytes + " title");
    const json run = json::parse(doc.text())["run"];
    EXPECT_EQ(bytes_of(run, "job_name"), bytes);
    EXPECT_EQ(bytes_of(run, "deck"), "deck " + bytes);
    EXPECT_EQ(bytes_of(run, "title"), bytes + " title");
    EXPECT_EQ(run.contains("job_name_bytes_hex"), !utf8);
    if (utf8) {
      EXPECT_EQ(run["job_name"], bytes);
    }
  }
}

// Whole runs of a Latin-1 title and of a job name cut inside a two-byte character: every task
// runs and the document holds the deck's bytes.
TEST(ResultsJson, DecksThatAreNotUtf8RunToTheirEnd) {
  const std::string rest = "1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n5\n2 26.0 56.0\n20.0\n30.0\n";
  const std::pair<std::string, std::string> decks[] = {
      {"mueller ", "mueller\nM\xfcller, Latin-1\n" + rest},
      {"abcdefg\xc3", "abcdefg\xc3\xbc\nTitle\n" + rest},
  };
  for (const auto& [job, deck] : decks) {
    SCOPED_TRACE(job);
    TempDir dir;
    dir.write("velmo.dat", deck);
    std::ostringstream console;
    ASSERT_EQ(run_velmo(dir.path(), console), EXIT_NORMAL) << console.str();
    const json doc = json::parse(dir.read(job + ".json"));
    EXPECT_EQ(doc["tasks"].size(), 2u);
    EXPECT_EQ(doc["run"]["ending"]["status"], "complete");
    EXPECT_EQ(bytes_of(doc["run"], "deck"), deck);
    EXPECT_EQ(bytes_of(doc["run"], "job_name"), job);
    EXPECT_EQ(bytes_of(doc["run"], "title").substr(0, 5), deck.substr(deck.find('\n') + 1, 5));
  }
}

// Bytes this process has handed to write() so far (the system's count).
std::uint64_t bytes_written_by_process() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return 0;
}

// A run of many short tasks writes its JSON document at a cost linear in its size (rewriting it
// after every task would write about ten times its size here), and leaves the same document as
// one written at once, with no journal.
TEST(ResultsJson, ManyTasksWriteBytesLinearInTheResults) {
  std::string deck = "many\nMany tasks\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n1\n2 26.0 56.0\n";
  const int TASKS = 20;
  for (int k = 0; k < TASKS; ++k) deck += std::to_string(20 + k) + ".0\n";
  TempDir dir;
  dir.write("velmo.dat", deck);
  std::ostringstream console;
  const std::uint64_t before = bytes_written_by_process();
  ASSERT_EQ(run_velmo(dir.path(), console), EXIT_NORMAL) << console.str();
  const std::uint64_t written = bytes_written_by_process() - before;
  ASSERT_GT(written, 0u) << "no count of written bytes in /proc/self/io";
  std::uint64_t text_files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().extension() != ".json" && e.path().filename() != "velmo.dat")
      text_files += std::filesystem::file_size(e.path());
  const std::string doc = dir.read("many    .json");
  EXPECT_LE(written, text_files + 5 * doc.size())
      << "text files " << text_files << ", JSON " << doc.size();
  EXPECT_EQ(json::parse(doc)["tasks"].size(), static_cast<std::size_t>(TASKS));
  EXPECT_EQ(json::parse(doc).dump(1) + "\n", doc);  // the layout of a document dumped whole
  EXPECT_FALSE(dir.exists("many    .jsonl"));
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
