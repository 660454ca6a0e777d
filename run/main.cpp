// velmo [OPTIONS] [DIR]: reads DIR/velmo.dat (DIR defaults to the working directory) and writes
// the job's output files there.
#include <exception>
#include <iostream>

#include "run/check.hpp"
#include "run/command_line.hpp"
#include "run/driver.hpp"

int main(int argc, char** argv) {
  try {
    velmo::RunOptions options;
    if (auto status = velmo::parse_command_line(argc, argv, options, std::cout, std::cerr))
      return *status;
    if (options.check) return velmo::check_deck(options.dir, std::cout);
    return velmo::run_velmo(options, std::cout);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "velmo: internal error: " << e.what() << '\n';
    return 2;
  }
}
