/*
 * Turns argv into RunOptions with CLI11. DIR must be an existing folder, and --seed and --threads
 * pass validators that state the allowed range. --target is parsed by parse_target, and --model
 * together with the VELMO_IMPROVED variable is resolved by physics_model. Checks that depend on
 * several options or on more than the text run after app.parse and throw ValidationErrors, so
 * every failure takes the same one-line message and EXIT_USAGE. Options not given leave their
 * fields in `options` as they were.
 */
#include "app/command_line.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/driver.hpp"
#include "app/target.hpp"
#include "base/version.hpp"

namespace velmo {
namespace {

// --threads N: a whole number from 0 to MAX_THREADS, the range said as such when it is not.
CLI::Validator thread_count() {
  const std::string range = "0 to " + std::to_string(MAX_THREADS);
  return CLI::Validator(
      [range](std::string& text) -> std::string {
        int n = -1;
        // from_chars also consumes every digit of an over-long number and reports
        // result_out_of_range, so "99999999999" counts as whole but out of range. Text such as
        // "4x", "+4" or "" is not a whole number.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        const bool whole = ec != std::errc::invalid_argument && end == text.data() + text.size();
        // Example: "-1" parses as a whole number but fails n >= 0, so it is told as out of range.
        if (whole && ec == std::errc() && n >= 0 && n <= MAX_THREADS) return {};
        return (whole ? text + " is out of range" : "\"" + text + "\" is not a whole number") +
               ": give " + range + " worker threads (0: one per core)";
      },
      range);
}

// --seed S: a whole number from 1 to PARALLEL_SEEDS (the serial run's own bound, STREAM_SEEDS, is
// checked once --threads is known), both ranges said when it is not.
CLI::Validator seed_number() {
  const std::string range = "1 to " + std::to_string(STREAM_SEEDS) + " (1 to " +
                            std::to_string(PARALLEL_SEEDS) + " with --threads)";
  return CLI::Validator(
      [range](std::string& text) -> std::string {
        // Read as 64 bits, so seeds beyond the int range can still be compared with
        // PARALLEL_SEEDS.
        std::int64_t n = -1;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        const bool whole = ec != std::errc::invalid_argument && end == text.data() + text.size();
        if (whole && ec == std::errc() && n >= 1 && n <= PARALLEL_SEEDS) return {};
        return (whole ? text + " is out of range" : "\"" + text + "\" is not a whole number") +
               ": give " + range;
      },
      range);
}

}  // namespace

std::optional<PhysicsModel> physics_model(const std::string& name, const char* parts,
                                          std::string& why) {
  // The specified model never reads `parts`.
  if (name == "specified") return PhysicsModel{};
  if (name != "improved") {
    why = "\"" + name + "\" is not a model: give specified or improved";
    return std::nullopt;
  }
  PhysicsModel model = PhysicsModel::improved_model();
  if (parts == nullptr) return model;
  // A list of components: those named are the ones used (none named: the default set), less those
  // named after a minus, whatever the order.
  std::string list(parts);
  // Bitmasks of the components named on and those named after a minus; each ModelPart value is
  // used as its bit.
  unsigned on = 0, off = 0;
  // `at <= size` visits a trailing empty item, e.g. "a," gives "a" then "", which is skipped; the
  // loop ends once `at` passes the end.
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(at, end - at);
    at = end + 1;
    if (item.empty()) continue;
    const bool minus = item[0] == '-';
    if (minus) item.erase(0, 1);
    unsigned bit = 0;
    for (const ModelPartName& p : MODEL_PARTS)
      if (item == p.name) bit = static_cast<unsigned>(p.part);
    if (bit == 0) {
      why = "VELMO_IMPROVED names \"" + item + "\", not a component of the improved model:";
      for (const ModelPartName& p : MODEL_PARTS) why += std::string(" ") + p.name;
      return std::nullopt;
    }
    (minus ? off : on) |= bit;
  }
  // Example: "-gamma" leaves `on` at 0, so the default set less gamma is used;
  // "gamma,level_density" uses only those two, and "a,-a" uses none.
  model.parts = (on != 0 ? on : model.parts) & ~off;
  // Checked on the final combination, so the order of the items cannot get round it.
  if (model.uses(ModelPart::gamma) && !model.uses(ModelPart::level_density)) {
    why =
        "VELMO_IMPROVED uses gamma without level_density: the gamma emission competes through "
        "the level densities, and without them it does nothing";
    return std::nullopt;
  }
  return model;
}

std::optional<int> parse_command_line(int argc, const char* const* argv, RunOptions& options,
                                      std::ostream& out, std::ostream& err) {
  CLI::App app{
      "velmo: intranuclear cascade and evaporation for n, p and alpha reactions on a nucleus.\n"
      "Reads DIR/velmo.dat and writes the output files of its job into DIR.",
      "velmo"};
  app.set_version_flag("--version", std::string("velmo ") + program_version());
  // A command line that cannot be used is told in one line on the error stream, as every other
  // way the program ends without its results.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("velmo: ") + e.what() + "; see velmo --help\n";
  });
  std::string dir = ".";
  app.add_option("DIR", dir, "Folder holding velmo.dat; the output files are written there")
      ->check(CLI::ExistingDirectory);
  std::int64_t seed = 1;
  auto* seed_opt =
      app.add_option("--seed", seed,
                     "The run's random numbers: 1 to " + std::to_string(STREAM_SEEDS) +
                         " (default 1), each seed its own window of " +
                         std::to_string(STREAM_WINDOW) +
                         " numbers of the stream; with --threads 1 to " +
                         std::to_string(PARALLEL_SEEDS) + ", each its own per-event streams")
          ->check(seed_number());
  int threads = 0;
  auto* threads_opt =
      app.add_option("--threads", threads,
                     "Run in the parallel mode on N worker threads (0: one per core); every event "
                     "has its own random stream and the files are the same for any N")
          ->check(thread_count());
  std::string target;
  auto* target_opt =
      app.add_option("--target", target,
                     "The target in place of the deck's ZT and AT: " + target_forms() +
                         "; every task of the deck runs once per isotope");
  std::string model = "specified";
  app.add_option("--model", model,
                 "The physics: specified (the default: the program's specified model, as it always "
                 "was) or improved (Coulomb barriers, pairing and shell effects; docs/physics.md)")
      ->check(CLI::IsMember({"specified", "improved"}));
  app.add_flag("--quiet", options.quiet,
               "No progress on standard error (a bar when it is a terminal, else a line per "
               "task)");
  app.add_flag("--check", options.check,
               "Read DIR/velmo.dat, apply every refusal and print what the deck asks for, without "
               "running an event or writing a file; exit status 0 (accepted) or 1 (refused)");
  try {
    app.parse(argc, argv);
    // The serial bound needs to know whether --threads was given, so it cannot live in the --seed
    // validator.
    if (*seed_opt && !*threads_opt && seed > STREAM_SEEDS)
      throw CLI::ValidationError("--seed", std::to_string(seed) +
                                               " is not a seed of the serial run: 1.." +
                                               std::to_string(STREAM_SEEDS) + " (1.." +
                                               std::to_string(PARALLEL_SEEDS) + " with --threads)");
    if (*target_opt) {
      std::string why;
      options.target = parse_target(target, why);
      if (!options.target) throw CLI::ValidationError(why);  // why names --target
    }
    std::string why;
    // getenv is read for either model, but physics_model ignores the value for "specified".
    const std::optional<PhysicsModel> physics =
        physics_model(model, std::getenv("VELMO_IMPROVED"), why);
    if (!physics) throw CLI::ValidationError("--model", why);
    options.model = *physics;
  } catch (const CLI::ParseError& e) {
    // CLI11's exit returns non-zero for real errors and 0 for the help and version requests, which
    // fall through to the check below.
    if (app.exit(e, out, err) != 0) return EXIT_USAGE;
    // The text of --help or --version is all they give: when the console cannot take it, that
    // is the outcome.
    out.flush();
    // The flush makes a failed write to `out` show in the stream state before the text is reported
    // lost.
    if (!out) {
      err << "velmo: ERROR: the console cannot be written: the text of "
          << (dynamic_cast<const CLI::CallForVersion*>(&e) ? "--version" : "--help")
          << " is lost\n";
      return EXIT_OUTPUT_FAILED;
    }
    return 0;
  }
  options.dir = dir;
  // Fields stay at their defaults in `options` when the option is absent.
  if (*seed_opt) options.seed = seed;
  if (*threads_opt) options.threads = threads;
  return std::nullopt;
}

}  // namespace velmo
