// Targets of --target: the abundance table, the refusals of the command line, and the runs of a
// mixture (each isotope a task of its own, the combination in JOBNAM.json).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/abundances.hpp"
#include "app/check.hpp"
#include "app/command_line.hpp"
#include "app/driver.hpp"
#include "app/target.hpp"
#include "data/tablegen.hpp"
#include "nucdata/mass_table.hpp"
#include "support/run_files.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using nlohmann::json;
using velmo::testing::TempDir;

// p + Fe at 62 and 30 MeV: spectra of neutrons and protons, the library and one selected reaction.
std::string deck(const std::string& target, int events) {
  return "mix\nMixture test\n1 1 0 0 1 11\n0 1 -1\n"
         "N  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0\n"
         "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0 62.0\n"
         "P  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0\n"
         "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0 62.0\n"
         "0.05 8.0 0.2 4 1\n" +
         std::to_string(events) + "\n2 " + target + "\n62.0\n30.0\n";
}

struct TargetRun {
  int status;
  std::string console;
  std::map<std::string, std::string> files;
  json doc;
};

TargetRun run(const std::string& deck_target, std::optional<std::string> target,
              std::optional<int> threads = {}, int events = 300,
              PhysicsModel model = PhysicsModel{}) {
  TempDir dir;
  dir.write("velmo.dat", deck(deck_target, events));
  RunOptions options;
  options.dir = dir.path();
  options.threads = threads;
  options.model = model;
  if (target) {
    std::string why;
    options.target = parse_target(*target, why);
    EXPECT_TRUE(options.target) << why;
  }
  std::ostringstream console;
  TargetRun r;
  r.status = run_velmo(options, console);
  r.console = console.str();
  r.files = testing::folder_files(dir.path(), r.console);
  r.doc = json::parse(dir.read("mix     .json"));
  return r;
}

// The program's table is data/natural-abundances.dat as written: the file parses (each element's
// per cents summing to 100 within the rounding its header states), the embedded rows are its
// rows, every element H..Bi but Tc and Pm is there, and every isotope has a measured mass.
TEST(Abundances, TheProgramHoldsTheDataFileWhoseElementsSumToOne) {
  const std::string path = VELMO_TEST_DIR "/../data/natural-abundances.dat";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  const auto rows = tablegen::parse_abundance_table(in, path);
  const auto table = natural_isotopes();
  ASSERT_EQ(table.size(), rows.size());
  std::map<int, double> sums;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(table[i].Z, rows[i].Z) << i;
    EXPECT_EQ(table[i].A, rows[i].A) << i;
    EXPECT_EQ(table[i].percent, rows[i].percent) << i;
    EXPECT_NE(find_nuclide(experimental_mass_table(), table[i].Z, table[i].A), 0)
        << table[i].Z << " " << table[i].A;
    sums[table[i].Z] += table[i].percent / 100.0;
  }
  for (int z = 1; z <= 83; ++z) {
    EXPECT_EQ(sums.count(z), z == 43 || z == 61 ? 0u : 1u) << z;
    // The finest rounding of the table is 5e-9 per isotope (helium's 0.000134 per cent).
    if (sums.count(z)) {
      EXPECT_NEAR(sums[z], 1.0, 1e-4) << "Z = " << z;
    }
  }
  // Spot values of the published table.
  EXPECT_EQ(natural_isotopes(26)[0].percent, 5.845);
  EXPECT_EQ(natural_isotopes(82).size(), 4u);
  EXPECT_EQ(natural_isotopes(82)[3].percent, 52.4);
  EXPECT_EQ(natural_isotopes(42)[6].A, 100);
  EXPECT_EQ(natural_isotopes(83).size(), 1u);
}

TEST(Target, NaturalElementsDropTheRareIsotopesAndRenormalise) {
  std::string why;
  const auto fe = parse_target("Fe-nat", why);
  ASSERT_TRUE(fe) << why;
  EXPECT_EQ(fe->isotopes.size(), 4u);  // Fe-58 (0.282 %) stays
  const auto o = parse_target("O-nat", why);
  ASSERT_TRUE(o) << why;
  ASSERT_EQ(o->isotopes.size(), 2u);  // O-17 (0.038 %) is left out
  ASSERT_EQ(o->dropped.size(), 1u);
  EXPECT_EQ(o->dropped[0].A, 17);
  EXPECT_NEAR(o->dropped_fraction, 0.00038, 1e-12);
  EXPECT_NEAR(o->isotopes[0].fraction, 0.99757 / (1 - 0.00038), 1e-12);
  EXPECT_NEAR(o->isotopes[0].fraction + o->isotopes[1].fraction, 1.0, 1e-12);
  const auto mix = parse_target("Fe-54:0.06,Fe-56:0.935", why);  // sums to 0.995: renormalised
  ASSERT_TRUE(mix) << why;
  EXPECT_NEAR(mix->isotopes[0].fraction, 0.06 / 0.995, 1e-12);
}

// A mixture of natural elements and isotopes by atom fractions (a steel): each element keeps its
// fraction, shared among its isotopes by abundance; an isotope rare in its element is left out with
// its share of the target, and the others of that element take the element's fraction.
TEST(Target, NaturalElementsMixWithIsotopesByAtomFraction) {
  std::string why;
  const auto steel = parse_target("Fe-nat:0.7,Cr-nat:0.2,Ni-58:0.1", why);
  ASSERT_TRUE(steel) << why;
  ASSERT_EQ(steel->isotopes.size(), 4u + 4u + 1u);
  std::map<int, double> element;
  for (const MixtureIsotope& i : steel->isotopes) element[i.Z] += i.fraction;
  EXPECT_NEAR(element[26], 0.7, 1e-12);
  EXPECT_NEAR(element[24], 0.2, 1e-12);
  EXPECT_NEAR(element[28], 0.1, 1e-12);
  EXPECT_NEAR(steel->isotopes[1].fraction, 0.7 * 0.91754, 1e-12);  // Fe-56
  EXPECT_NEAR(steel->isotopes[4].fraction, 0.2 * 0.04345, 1e-12);  // Cr-50
  EXPECT_FALSE(steel->natural);                                    // Ni-58 is an isotope
  EXPECT_TRUE(mixture_object(*steel).contains("abundances"));
  EXPECT_TRUE(parse_target("Fe-nat:0.6,Cr-nat:0.4", why)->natural) << why;

  const auto water_iron = parse_target("O-nat:0.5,Fe-56:0.5", why);  // O-17 is 0.038 % of O
  ASSERT_TRUE(water_iron) << why;
  ASSERT_EQ(water_iron->isotopes.size(), 3u);
  ASSERT_EQ(water_iron->dropped.size(), 1u);
  EXPECT_NEAR(water_iron->dropped_fraction, 0.5 * 0.00038, 1e-12);
  EXPECT_NEAR(water_iron->isotopes[0].fraction, 0.5 * 0.99757 / (1 - 0.00038), 1e-12);
  EXPECT_NEAR(water_iron->isotopes[0].fraction + water_iron->isotopes[1].fraction, 0.5, 1e-12);
  EXPECT_NE(mixture_account(*water_iron).find("the others of each element take its fraction"),
            std::string::npos)
      << mixture_account(*water_iron);
}

TEST(Target, RefusalsSayWhatIsAllowed) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"Xx-nat", "\"Xx\" is not an element symbol"},
      {"Tc-nat", "Tc has no natural isotopic composition"},
      {"Fe-54:0.5,Fe-56:0.4", "the fractions sum to 0.9"},
      {"Fe-54:0.5,Fe-56:0.6", "the fractions sum to 1.1"},
      {"Fe-54:-0.1,Fe-56:1.1", "outside 0 < fraction <= 1"},
      {"Fe-54:0,Fe-56:1", "outside 0 < fraction <= 1"},
      {"Fe-99", "Fe-99 is not in the mass table"},
      {"Fe-54:0.5,Fe-54:0.5", "Fe-54 is given twice;"},
      {"Fe-nat:0.5,Fe-56:0.5", "Fe-56 is given twice (Fe-nat and Fe-56)"},
      {"Fe-nat:0.5,Fe-nat:0.5", "Fe-nat is given twice;"},
      {"Cr-nat:0.5,Fe-nat:0.5,Cr-53:0.0", "outside 0 < fraction <= 1"},
      {"Fe-nat:0.5,Tc-nat:0.5", "Tc has no natural isotopic composition"},
      {"Fe-nat:0.5,Cr-nat", "\"Cr-nat\" has no fraction"},
      {"Fe-nat:0.5,Cr-nat:0.4", "the fractions sum to 0.9"},
      {"Fe-54:0.5,Fe-56", "\"Fe-56\" has no fraction"},
      {"Fe-54:abc,Fe-56:0.9", "\"abc\" is not a fraction"},
      {"Fe56", "\"Fe56\" is not an isotope"},
      {"Fe-", "is not a mass number of Fe"},
      {"", "is not an isotope"},
  };
  const std::string tmp = std::filesystem::temp_directory_path().string();
  for (const auto& c : cases) {
    RunOptions options;
    std::ostringstream out, err;
    const char* argv[] = {"velmo", "--target", c.text, tmp.c_str()};
    EXPECT_EQ(parse_command_line(4, argv, options, out, err), EXIT_USAGE) << c.text;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << c.text << ": " << err.str();
    EXPECT_NE(err.str().find("a natural element \"Fe-nat\""), std::string::npos) << err.str();
  }
}

// The run and --check give the same refusal; H-1 is refused for the model's range, not for the
// deck's RALPHA, whose alpha clusters it could not hold either.
TEST(Target, AnIsotopeOutsideTheModelIsRefusedBeforeAnyFile) {
  std::string why;
  for (const char* text : {"Li-7", "Fe-54:0.5,U-238:0.5", "H-1"}) {
    const auto m = parse_target(text, why);
    ASSERT_TRUE(m) << why;
    const Verdict v = judge_deck(deck("26. 56.", 10), {}, &*m);
    EXPECT_FALSE(v.accepted) << text;
    EXPECT_NE(v.message.find("--target " + std::string(text) + " gives"), std::string::npos)
        << v.message;
    EXPECT_NE(v.message.find("the model's range"), std::string::npos) << v.message;
    if (std::string(text).find("U-238") != std::string::npos) {
      EXPECT_NE(
          v.message.find("fission competes with the evaporation and the model has no fission)"),
          std::string::npos)
          << v.message;
    }
    TempDir dir;
    dir.write("velmo.dat", deck("26. 56.", 10));
    RunOptions options;
    options.dir = dir.path();
    options.target = m;
    std::ostringstream console, checked;
    EXPECT_EQ(run_velmo(options, console), EXIT_STOP);
    EXPECT_FALSE(dir.exists("mix     .ful"));
    EXPECT_EQ(check_deck(dir.path(), checked, &*m), 1);
    EXPECT_NE(console.str().find(v.message), std::string::npos) << console.str();
    EXPECT_NE(checked.str().find(v.message), std::string::npos) << checked.str();
  }
}

// A target of one isotope is the deck's target changed: the same files as a deck naming it, and
// the combination is that isotope's task, in either model (the improved one's final states are
// also told apart by the deuterons, tritons and helium-3 of the cascade).
TEST(Target, OneIsotopeRunsAsADeckNamingIt) {
  for (const PhysicsModel& model : {PhysicsModel{}, PhysicsModel::improved_model()}) {
    SCOPED_TRACE(model.improved ? "improved" : "specified");
    const int events = model.improved ? 2000 : 300;
    const TargetRun plain = run("26. 56.", std::nullopt, {}, events, model);
    const TargetRun swapped = run("26. 54.", "Fe-56:1", {}, events, model);
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(swapped.status, 0);
    std::map<std::string, std::string> a = plain.files, b = swapped.files;
    a.erase("velmo.dat");
    b.erase("velmo.dat");
    EXPECT_TRUE(a == b);
    const json& tasks = swapped.doc["tasks"];
    const json& combined = swapped.doc["combined"];
    ASSERT_EQ(combined.size(), 2u);
    for (std::size_t t = 0; t < 2; ++t) {
      json task = tasks[t];
      EXPECT_EQ(task["target"]["name"], "Fe-56");
      EXPECT_EQ(combined[t]["target"]["isotopes"][0]["task"], t);
      // Every combined value is the task's own.
      for (const char* key : {"nonelastic_mb", "displacement_mb", "spectra", "residual_yields_mb",
                              "selected_reactions", "recoil_spectrum_mb_per_MeV", "final_states"})
        EXPECT_EQ(combined[t][key], task[key]) << key;
      EXPECT_EQ(combined[t]["particles"]["n"]["production_mb"],
                task["particles"]["n"]["production_mb"]);
    }
    if (model.improved) {  // the run has final states that differ only in a cascade cluster
      std::map<std::vector<int>, int> without_clusters;
      int shared = 0;
      for (const json& row : tasks[0]["final_states"]) {
        std::vector<int> key;
        for (const char* k :
             {"cascade_n", "cascade_p", "cascade_alpha", "n", "p", "alpha", "d", "t", "He3"})
          key.push_back(row[k]);
        if (++without_clusters[key] == 2) ++shared;
      }
      EXPECT_GT(shared, 0);
    }
  }
}

double num(const json& j) { return j.is_number() ? j.get<double>() : NAN; }

// The combination of a deck task's isotopes, against the isotopes' tasks of the same document
// combined here: a table of values, some tallied in some isotopes only.
void expect_weighted(const json& doc) {
  const json& c = doc["combined"][0];
  std::vector<json> t;
  std::vector<double> w;
  for (const json& i : c["target"]["isotopes"]) {
    t.push_back(doc["tasks"][i["task"].get<std::size_t>()]);
    w.push_back(i["fraction"]);
  }
  const std::size_t n = t.size();
  double wsum = 0.0;
  for (double x : w) wsum += x;
  EXPECT_NEAR(wsum, 1.0, 1e-12);
  auto at = [](const json& root, const std::vector<std::string>& path) {
    const json* j = &root;
    for (const auto& k : path) j = &(*j)[k];
    return *j;
  };
  const std::vector<std::vector<std::string>> scalars = {
      {"nonelastic_mb", "geometry"},
      {"nonelastic_mb", "barashenkov"},
      {"displacement_mb", "barashenkov"},
      {"particles", "n", "production_mb", "barashenkov", "total"},
      {"particles", "alpha", "production_mb", "geometry", "equilibrium"},
      {"recoil_spectrum_mb_per_MeV", "at_rest_mb"}};
  for (const auto& path : scalars) {
    std::string name;
    for (const auto& k : path) name += k + ".";
    const json m = at(c, path);
    double value = 0.0, var = 0.0;
    bool known = true;
    for (std::size_t i = 0; i < n; ++i) {
      const json v = at(t[i], path);
      value += w[i] * num(v["value"]);
      known = known && v["sigma"].is_number();
      var += std::pow(w[i] * num(v["sigma"]), 2);
    }
    EXPECT_NEAR(num(m["value"]), value, 1e-6 * std::abs(value) + 1e-30) << name;
    if (known) {
      EXPECT_NEAR(num(m["sigma"]), std::sqrt(var), 1e-6 * std::sqrt(var) + 1e-30) << name;
    } else {
      EXPECT_TRUE(m["sigma"].is_null()) << name;
    }
  }
  // Residual yields: every nuclide of any isotope's run; one that a run never produced takes one
  // count of that run as its uncertainty there.
  const json& rm = c["residual_yields_mb"];
  auto find = [](const json& r, int z, int a) -> int {
    for (std::size_t k = 0; k < r["Z"].size(); ++k)
      if (r["Z"][k] == z && r["A"][k] == a) return static_cast<int>(k);
    return -1;
  };
  int partly = 0;
  std::size_t most = 0;
  for (const json& ti : t) most = std::max(most, ti["residual_yields_mb"]["Z"].size());
  EXPECT_GT(rm["Z"].size(), most);
  for (std::size_t k = 0; k < rm["Z"].size(); ++k) {
    const int z = rm["Z"][k], a = rm["A"][k];
    double value = 0.0, var = 0.0;
    int seen = 0;
    bool known = true;
    for (std::size_t i = 0; i < n; ++i) {
      const json& r = t[i]["residual_yields_mb"];
      const int ki = find(r, z, a);
      if (ki < 0) {
        var += std::pow(w[i] * num(r["one_event"][0]), 2);
        continue;
      }
      ++seen;
      value += w[i] * num(r["value"][ki]);
      known = known && r["sigma"][ki].is_number();
      var += std::pow(w[i] * num(r["sigma"][ki]), 2);
    }
    ASSERT_GT(seen, 0) << z << " " << a;
    EXPECT_NEAR(num(rm["value"][k]), value, 1e-6 * value);
    if (seen < static_cast<int>(n)) ++partly;
    if (known) {
      EXPECT_NEAR(num(rm["sigma"][k]), std::sqrt(var), 1e-6 * std::sqrt(var));
    }
  }
  EXPECT_GT(partly, 0);
  // Spectra on the widest grid keep the integral of each isotope's spectrum.
  for (const char* p : {"n", "p"}) {
    auto integral = [](const json& s) {
      double sum = 0.0;
      const json& e = s["energy_edges_MeV"];
      for (std::size_t i = 0; i + 1 < e.size(); ++i)
        sum += num(s["total_mb_per_MeV"]["value"][i]) * (num(e[i + 1]) - num(e[i]));
      return sum;
    };
    double expected = 0.0, top = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      expected += w[i] * integral(t[i]["spectra"][p]);
      top = std::max(top, num(t[i]["spectra"][p]["energy_edges_MeV"].back()));
    }
    EXPECT_NEAR(integral(c["spectra"][p]), expected, 1e-5 * expected) << p;
    EXPECT_EQ(num(c["spectra"][p]["energy_edges_MeV"].back()), top) << p;
  }
}

TEST(Target, TwoIsotopesCombineByAbundance) {
  const TargetRun mix = run("26. 56.", "Fe-54:0.25,Fe-56:0.75");
  ASSERT_EQ(mix.status, 0) << mix.console;
  ASSERT_EQ(mix.doc["tasks"].size(), 4u);
  EXPECT_EQ(mix.doc["tasks"][0]["target"]["name"], "Fe-54");
  EXPECT_EQ(mix.doc["tasks"][1]["target"]["name"], "Fe-56");
  EXPECT_EQ(mix.doc["tasks"][2]["isotope"]["deck_task"], 2);
  EXPECT_EQ(mix.doc["target"]["isotopes"][0]["fraction"], 0.25);
  ASSERT_EQ(mix.doc["combined"].size(), 2u);
  EXPECT_FALSE(mix.doc["combined"][0].contains("isotope"));  // each isotope's, in tasks[]
  expect_weighted(mix.doc);
  // The windows of the combined spectra keep what names them (angle, energies, solid angle).
  const json& ts = mix.doc["tasks"][0]["spectra"]["n"];
  const json& cs = mix.doc["combined"][0]["spectra"]["n"];
  for (const char* windows :
       {"double_differential_mb_per_sr_MeV", "angular_distributions_mb_per_sr_MeV"}) {
    ASSERT_EQ(cs[windows].size(), ts[windows].size()) << windows;
    ASSERT_FALSE(ts[windows].empty()) << windows;
    for (std::size_t k = 0; k < ts[windows].size(); ++k)
      for (const auto& [key, value] : ts[windows][k].items())
        if (key != "value" && key != "sigma" && key != "hits" && key != "one_event") {
          EXPECT_EQ(cs[windows][k][key], value) << windows << " " << k << " " << key;
        }
  }
  EXPECT_NE(mix.console.find(" TARGET Fe-54 (ZT = 26, AT = 54), FRACTION 0.25 OF Fe-54:0.25,"),
            std::string::npos)
      << mix.console;
  // The text files hold one task per isotope: four summaries.
  EXPECT_EQ(testing::sho_task_energies(mix.files.at("mix     .sho")),
            (std::vector<double>{62, 62, 30, 30}));
}

TEST(Target, NaturalTargetsRunInTheParallelModeWithTheSameResultForAnyThreads) {
  const TargetRun one = run("26. 56.", "Fe-nat", 1, 2000);
  const TargetRun two = run("26. 56.", "Fe-nat", 2, 2000);
  ASSERT_EQ(one.status, 0) << one.console;
  EXPECT_TRUE(one.files == two.files);
  EXPECT_EQ(one.doc["combined"], two.doc["combined"]);
  EXPECT_EQ(one.doc["tasks"].size(), 8u);
  expect_weighted(one.doc);
}

}  // namespace
}  // namespace velmo
