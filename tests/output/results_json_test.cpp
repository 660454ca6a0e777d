// JOBNAM.json: its values against the text files, its uncertainties against the spread of
// independent runs, how a run's ending is recorded, and the way the file is replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cascade/cascad.hpp"
#include "output/results_json.hpp"
#include "run/driver.hpp"
#include "run/errors.hpp"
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
    std::cout << quantities[q].name << ": reported " << reported << ", observed "
              << std::sqrt(var) << ", ratio " << ratio << "\n";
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

// Event routines that end the run in the first event of task 2 in each way a run can end.
int stop_in_task_2(RunContext& ctx) {
  if (ctx.driver.task == 2) throw RunStop("scripted stop");
  return CASCAD(ctx);
}
int signal_in_task_2(RunContext& ctx) {
  if (ctx.driver.task == 2 && ctx.driver.NREJ == 0) std::raise(SIGTERM);  // ends before event 2
  return CASCAD(ctx);
}
int fault_in_task_2(RunContext& ctx) {
  if (ctx.driver.task == 2) throw std::logic_error("scripted fault");
  return CASCAD(ctx);
}

// However the run ends, the document it leaves in place of the previous run's says how, and holds
// exactly the tasks of the text files.
TEST(ResultsJson, TheDocumentSaysHowTheRunEnded) {
  const std::string header = "ends\nEndings\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n";
  const std::string three = "5\n2 26.0 56.0\n20.0\n30.0\n40.0\n";
  struct Case {
    const char* what;
    std::string deck;
    EventRoutine event;
    int status;          // -1: the run ends with an internal error (an exception)
    const char* ending;  // run.ending.status
    const char* message; // held by run.ending.message
    std::size_t tasks;
  };
  const Case cases[] = {
      {"complete", header + three, CASCAD, EXIT_NORMAL, "complete", "", 3},
      {"stop in task 2", header + three, stop_in_task_2, EXIT_STOP, "stopped", "scripted stop", 1},
      {"refusal in task 2", header + "5\n2 26.0 56.0\n20.0 1\n-3.0\n", CASCAD, EXIT_STOP,
       "stopped", "ERROR in velmo.dat, line 8:", 1},
      {"refused header", header + "-5\n2 26.0 56.0\n20.0\n", CASCAD, EXIT_STOP, "stopped",
       "ERROR in velmo.dat, line 5:", 0},
      {"refused value not UTF-8", header + "\xfc" "5\n2 26.0 56.0\n20.0\n", CASCAD, EXIT_STOP,
       "stopped", "ERROR in velmo.dat, line 5:", 0},
      {"stop in task 1", "ends\nEndings\n1 1 0 0 1 0\n0.05 8.0 0.2 4 3\n" + three, CASCAD,
       EXIT_STOP, "stopped", "invalid zone scheme", 0},
      {"SIGTERM in task 2", header + three, signal_in_task_2, 128 + SIGTERM, "interrupted",
       "Run interrupted by SIGTERM at event 2 of task 2 (T0 = 30 MeV)", 1},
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
  const std::time_t before = std::time(nullptr);
  ResultsDocument doc;
  doc.start("job", "deck\n", RunDescription{});
  const std::time_t after = std::time(nullptr);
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
      "plain",           "M\xc3\xbcller",   "\xe2\x82\xac 3 bytes", "\xf0\x9f\x98\x80 4 bytes",
      "M\xfcller",       "\xc0\xaf",        "\xe0\x9f\xbf",         "\xed\xa0\x80",
      "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80",    "cut \xe2\x82",
      "\x80 stray",      std::string("nul \0 byte", 10), "\xff\xfe",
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
