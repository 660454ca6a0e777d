// velmo: reads velmo.dat in the working directory and writes the job's output files there.
#include <exception>
#include <filesystem>
#include <iostream>

#include "run/driver.hpp"

int main() {
  try {
    return velmo::run_velmo(std::filesystem::current_path(), std::cout);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "velmo: internal error: " << e.what() << '\n';
    return 2;
  }
}
