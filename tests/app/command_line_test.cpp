#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_line.hpp"
#include "app/deck.hpp"
#include "app/driver.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using velmo::testing::TempDir;

struct Parsed {
  std::optional<int> status;
  RunOptions options;
  std::string out, err;
};

Parsed parse(std::vector<const char*> args) {
  args.insert(args.begin(), "velmo");
  Parsed r;
  std::ostringstream out, err;
  r.status = parse_command_line(static_cast<int>(args.size()), args.data(), r.options, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST(CommandLine, OptionsReachTheRun) {
  Parsed none = parse({});
  EXPECT_FALSE(none.status);
  EXPECT_EQ(none.options.dir, ".");
  EXPECT_FALSE(none.options.seed);
  EXPECT_FALSE(none.options.threads);

  const std::string tmp = std::filesystem::temp_directory_path().string();
  Parsed all = parse({"--seed", "2147483646", "--threads", "0", tmp.c_str()});
  EXPECT_FALSE(all.status) << all.err;
  EXPECT_EQ(all.options.dir, tmp);
  EXPECT_EQ(all.options.seed, 2147483646);
  EXPECT_EQ(all.options.threads, 0);
  EXPECT_EQ(parse({"--seed=1", "--threads=3"}).options.threads, 3);
  Parsed last = parse({"--seed", "63"});  // the last seed of the serial run
  EXPECT_FALSE(last.status) << last.err;
  EXPECT_EQ(last.options.seed, 63);
  EXPECT_EQ(parse({"--threads", "1024"}).options.threads, 1024);
}

TEST(CommandLine, ModelAndItsComponents) {
  EXPECT_FALSE(parse({}).options.model.improved);
  EXPECT_FALSE(parse({"--model", "specified"}).options.model.improved);
  const PhysicsModel improved = parse({"--model", "improved"}).options.model;
  EXPECT_TRUE(improved.improved);
  EXPECT_EQ(improved.parts, DEFAULT_MODEL_PARTS);
  EXPECT_EQ(parse({"--model", "other"}).status, EXIT_USAGE);

  const unsigned exit = static_cast<unsigned>(ModelPart::exit_barrier);
  const unsigned entry = static_cast<unsigned>(ModelPart::entry_barrier);
  struct Case {
    const char* parts;  // VELMO_IMPROVED
    bool accepted;
    unsigned used;
  };
  const Case cases[] = {
      {nullptr, true, DEFAULT_MODEL_PARTS},
      {"", true, DEFAULT_MODEL_PARTS},
      {"-exit_barrier", true, DEFAULT_MODEL_PARTS & ~exit},
      {"exit_barrier,entry_barrier,level_density,gamma,coalescence,fermi_breakup,nucleon_wells,"
       "light_inverse,smooth_widths,nucleon_number,exciton,escape_levels,well_recoil",
       true, ALL_MODEL_PARTS},
      {"exit_barrier", true, exit},
      {"exit_barrier,entry_barrier", true, exit | entry},
      {"exit_barrier,-exit_barrier", true, 0},
      {"-exit_barrier,exit_barrier", true, 0},  // in any order
      {"-entry_barrier,exit_barrier", true, exit},
      {"gamma", false, 0},  // it needs the level densities
      {"-level_density,gamma", false, 0},
      {"-exit_barrier,-entry_barrier,-level_density,-gamma,-coalescence,-fermi_breakup,"
       "-nucleon_wells,-light_inverse,-smooth_widths,-nucleon_number,-exciton,-escape_levels,"
       "-well_recoil",
       true, 0},
      {"breakup", false, 0},
      {"exit_barrier,-nothing", false, 0},
  };
  for (const Case& c : cases) {
    std::string why;
    const std::optional<PhysicsModel> m = physics_model("improved", c.parts, why);
    ASSERT_EQ(m.has_value(), c.accepted) << (c.parts ? c.parts : "(unset)");
    if (m) {
      EXPECT_EQ(m->parts, c.used) << c.parts;
    } else {
      EXPECT_TRUE(why.find("not a component") != std::string::npos ||
                  why.find("gamma without level_density") != std::string::npos)
          << why;
    }
  }
  std::string why;
  EXPECT_FALSE(physics_model("specified", "exit_barrier", why)->improved);
}

TEST(CommandLine, HelpVersionAndRefusals) {
  Parsed help = parse({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* what : {"DIR", "--seed", "--threads", "--version"})
    EXPECT_NE(help.out.find(what), std::string::npos) << what;
  Parsed version = parse({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("velmo ", 0), 0u) << version.out;

  struct Bad {
    std::vector<const char*> args;
    const char* says;
  } bad[] = {
      {{"--seed", "0"}, "--seed: 0 is out of range: give 1 to 63 (1 to 2147483646 with --threads)"},
      {{"--seed", "2147483647", "--threads", "1"}, "2147483647 is out of range"},
      {{"--seed", "abc"}, "--seed: \"abc\" is not a whole number: give 1 to 63"},
      {{"--seed", "64"}, "--seed: 64 is not a seed of the serial run: 1..63 (1..2147483646 with"},
      {{"--seed", "2147483646"}, "1..63"},
      {{"--seed", "x"}, "--seed"},
      {{"--threads", "-1"}, "--threads: -1 is out of range: give 0 to 1024 worker threads"},
      {{"--threads", "1025"}, "--threads: 1025 is out of range: give 0 to 1024"},
      {{"--threads", "1073741824"}, "1073741824 is out of range: give 0 to 1024"},
      {{"--threads", "2147483647"}, "2147483647 is out of range: give 0 to 1024"},
      {{"--threads", "99999999999"}, "99999999999 is out of range: give 0 to 1024"},
      {{"--threads", "abc"}, "--threads: \"abc\" is not a whole number: give 0 to 1024"},
      {{"--threads", "4x"}, "\"4x\" is not a whole number"},
      {{"--threads", "2.5"}, "\"2.5\" is not a whole number"},
      {{"/no/such/folder"}, "/no/such/folder"},
      {{"--frobnicate"}, "--frobnicate"},
      {{".", "."}, "."},
  };
  for (const Bad& b : bad) {
    Parsed r = parse(b.args);
    EXPECT_EQ(r.status, EXIT_USAGE) << b.says;
    EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 200u) << "a range in short form: " << r.err;
    // One line, told as every other way the program ends without its results.
    EXPECT_EQ(r.err.rfind("velmo: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

std::string deck(int khist) {
  return "cl\nCommand line\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n" + std::to_string(khist) +
         "\n1 26. 56.\n14.0\n";
}

// The program run with the options `opts` on the folder of `dir`: its .ful and .sho files.
std::string run_program(const TempDir& dir, const std::string& opts) {
  const std::string bin = VELMO_BINARY, d = dir.path().string();
  EXPECT_EQ(std::system((bin + " " + opts + " '" + d + "' >/dev/null").c_str()), 0) << opts;
  return dir.read("cl      .ful") + dir.read("cl      .sho");
}

// The program itself: DIR names the run's folder, and the seed changes the run only when it is
// not the default start.
TEST(CommandLine, FolderAndSeedOfTheProgram) {
  TempDir dir;
  dir.write("velmo.dat", deck(200));
  const std::string bin = VELMO_BINARY, d = dir.path().string();
  auto run = [&](const std::string& opts) { return run_program(dir, opts); };
  const std::string plain = run("");
  EXPECT_EQ(std::system(("cd '" + d + "' && " + bin + " >/dev/null").c_str()), 0);
  EXPECT_EQ(dir.read("cl      .ful") + dir.read("cl      .sho"), plain);
  EXPECT_EQ(run("--seed 1"), plain);
  const std::string seeded = run("--seed 7");
  EXPECT_NE(seeded, plain);
  EXPECT_EQ(run("--seed 7"), seeded);
  EXPECT_EQ(nlohmann::json::parse(dir.read("cl      .json"))["run"]["seed"], 7);
}

// The improved model is said in JOBNAM.json, with its components, and in the .ful header; the
// specified model's .ful stays as it always was.  Its parallel runs give the same files on any
// number of threads.
TEST(CommandLine, TheModelOfTheRunIsRecorded) {
  TempDir dir;
  dir.write("velmo.dat", deck(300));
  auto run = [&](const std::string& opts) { return run_program(dir, opts); };
  const std::string specified = run("--model specified");
  EXPECT_EQ(specified.find("PHYSICS MODEL"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(dir.read("cl      .json"))["run"]["model"], "specified");
  const std::string improved = run("--model improved");
  EXPECT_NE(improved, specified);
  EXPECT_EQ(improved.rfind(" PHYSICS MODEL: improved (exit_barrier, entry_barrier, level_density, "
                           "coalescence, fermi_breakup, nucleon_wells, light_inverse, "
                           "smooth_widths, nucleon_number, exciton, escape_levels, well_recoil)\n",
                           0),
            0u);
  const nlohmann::json doc = nlohmann::json::parse(dir.read("cl      .json"))["run"];
  EXPECT_EQ(doc["model"], "improved");
  EXPECT_EQ(doc["model_components"],
            nlohmann::json({"exit_barrier", "entry_barrier", "level_density", "coalescence",
                            "fermi_breakup", "nucleon_wells", "light_inverse", "smooth_widths",
                            "nucleon_number", "exciton", "escape_levels", "well_recoil"}));
  EXPECT_EQ(run("--model improved --threads 1"), run("--model improved --threads 2"));
}

// An event that says the state of the stream it starts from and draws nothing.
EventStatus say_state(const EventContext& ctx) {
  ctx.console().line(" STATE " + std::to_string(ctx.rng.state));
  return EventStatus::done;
}

// The serial run starts at the first state of the seed's window: the default at 1, seed 2 one
// window further on the library's minimal standard stream.
TEST(CommandLine, SeedStartsTheStreamAtItsWindow) {
  std::minstd_rand ref;  // state 1; a call steps and returns the new state
  ref.discard(STREAM_WINDOW - 1);
  const std::uint32_t second = ref();
  for (const auto& [seed, state] : {std::pair<int, std::uint32_t>{0, 1u}, {1, 1u}, {2, second}}) {
    TempDir dir;
    dir.write("velmo.dat", deck(1));
    RunOptions options;
    options.dir = dir.path();
    if (seed > 0) options.seed = seed;
    std::ostringstream console;
    ASSERT_EQ(run_velmo(options, console, nullptr, say_state), 0) << console.str();
    EXPECT_NE(console.str().find(" STATE " + std::to_string(state) + "\n"), std::string::npos)
        << seed << "\n"
        << console.str();
  }
}

// An event that draws 1000 numbers.
EventStatus draws_1000(const EventContext& ctx) {
  for (int k = 0; k < 1000; ++k) ctx.rng.RAN();
  return EventStatus::done;
}

// Two tasks of 10 events drawing 1000 numbers each, the run's count starting at `draws`; the
// console and the .ful file.
std::pair<std::string, std::string> run_draws_1000(std::uint64_t seed, std::uint64_t draws) {
  std::ostringstream console, ful;
  RunContext ctx(console);
  ctx.out.unit(8).attach(&ful);
  ctx.deck = InputUnit("velmo.dat", deck(10) + "30.0\n");
  ctx.params.JOBNAM = read_job_name(ctx.deck);
  read_header(ctx.deck, ctx.params, ctx.fixed, ctx.console(), ctx.iout(), ctx.iout2());
  ctx.mode.seed = seed;
  ctx.rng.draws = draws;  // as after a long run
  run_tasks(ctx, draws_1000);
  return {console.str(), ful.str()};
}

// Events that draw many numbers each pass the stream's period in the first task: one warning.
TEST(RandomPeriod, WarnedOnceWhenTheRunPassesIt) {
  const auto [console_text, ful_text] = run_draws_1000(1, RNG_PERIOD - 5000);
  const std::string warning = " WARNING: the run has drawn 2147488646 random numbers";
  for (const std::string& text : {console_text, ful_text}) {
    const auto at = text.find(warning);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(warning, at + 1), std::string::npos) << "said once";
    EXPECT_NE(text.find("period 2147483646"), std::string::npos);
  }
  // Reported after the first task's summary, before the second task's echo.
  EXPECT_LT(console_text.find(warning), console_text.find(" T0=   30.0"));
  EXPECT_EQ(console_text.find("window"), std::string::npos) << "seed 1 has no window warning";
}

// A seed's window: a run that draws past it is told once that it uses the next seed's numbers
// (seed 1's after the last); one that ends on its last number, or the default seed, is not.
TEST(RandomWindow, WarnedOnceWhenTheRunLeavesIt) {
  const std::uint64_t W = STREAM_WINDOW;
  struct Case {
    std::uint64_t seed, draws;
    const char* next;  // the seed named by the warning; null: no warning
  } cases[] = {{5, W - 5000, "6"},
               {STREAM_SEEDS, W - 5000, "1"},
               {5, W - 20000, nullptr},
               {1, W - 5000, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    const auto [console_text, ful_text] = run_draws_1000(c.seed, c.draws);
    const std::string warning = " WARNING: the run has drawn " + std::to_string(W + 5000) +
                                " random numbers, more than the window 34087042 of seed " +
                                std::to_string(c.seed) + ":";
    if (!c.next) {
      EXPECT_EQ(console_text.find("WARNING"), std::string::npos) << console_text;
      EXPECT_EQ(ful_text.find("WARNING"), std::string::npos);
      continue;
    }
    for (const std::string& text : {console_text, ful_text}) {
      const auto at = text.find(warning);
      ASSERT_NE(at, std::string::npos) << text;
      EXPECT_EQ(text.find("WARNING", at + warning.size()), std::string::npos) << "said once";
      const std::string next = std::string("numbers of seed ") + c.next + " and share them";
      EXPECT_NE(text.find(next), std::string::npos);
      EXPECT_NE(text.find("use --threads for longer runs"), std::string::npos);
    }
    EXPECT_LT(console_text.find(warning), console_text.find(" T0=   30.0"));
  }
}

}  // namespace
}  // namespace velmo
