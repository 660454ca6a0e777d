/*
 * Parses velmo's command line with CLI11 into RunOptions: the deck folder, the random seed, the
 * thread count, and the quiet and check flags. A null result lets the program go on; a number is
 * the exit status to stop with.
 */
#include "run/command_line.hpp"

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace velmo {

std::optional<int> parse_command_line(int argc, const char* const* argv, RunOptions& options,
                                      std::ostream& out, std::ostream& err) {
  CLI::App app{
      "velmo: intranuclear cascade and evaporation for n, p and alpha reactions on a nucleus.\n"
      "Reads DIR/velmo.dat and writes the output files of its job into DIR.",
      "velmo"};
  app.set_version_flag("--version", std::string("velmo ") + VELMO_VERSION);
  std::string dir = ".";
  app.add_option("DIR", dir, "Folder holding velmo.dat; the output files are written there")
      ->check(CLI::ExistingDirectory);
  std::int64_t seed = 1;
  auto* seed_opt =
      app.add_option("--seed", seed,
                     "Start of the random stream, 1 to 2147483646 (default 1); in the parallel "
                     "mode it selects the family of per-event streams")
          ->check(CLI::Range(std::int64_t{1}, RNG_PERIOD));
  int threads = 0;
  auto* threads_opt =
      app.add_option("--threads", threads,
                     "Run in the parallel mode on N worker threads (0: one per core); every event "
                     "has its own random stream and the files are the same for any N")
          ->check(CLI::NonNegativeNumber);
  app.add_flag("--quiet", options.quiet,
               "No progress bar on standard error (it is drawn only when standard error is a "
               "terminal)");
  app.add_flag("--check", options.check,
               "Read DIR/velmo.dat, apply every refusal and print what the deck asks for, without "
               "running an event or writing a file; exit status 0 (accepted) or 1 (refused)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, the version or the parse error. Its status 0 (help or version) is
    // passed on, and any other status becomes EXIT_USAGE.
    return app.exit(e, out, err) == 0 ? 0 : EXIT_USAGE;
  }
  options.dir = dir;
  // Seed and threads are stored only when given on the command line, so the defaults of RunOptions
  // stand otherwise.
  if (*seed_opt) options.seed = seed;
  if (*threads_opt) options.threads = threads;
  return std::nullopt;
}

}  // namespace velmo
