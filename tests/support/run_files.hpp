// The files a run leaves in its folder, for comparing runs byte for byte.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velmo::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every file of the folder by name (the deck included), with the console text as "<console>".
// JOBNAM.json describes the run (workers, ranks, wall time) besides its results: left out.
inline std::map<std::string, std::string> folder_files(const std::filesystem::path& dir,
                                                       const std::string& console) {
  std::map<std::string, std::string> files{{"<console>", console}};
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() != ".json") files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// The incident energy of every task in a .sho file, in order: the line "  62.00 PROTON  ..." of
// each task's cross-section table.
inline std::vector<double> sho_task_energies(const std::string& sho) {
  std::vector<double> t0;
  std::istringstream lines(sho);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    double e;
    std::string particle;
    if (words >> e >> particle &&
        (particle == "NEUTRON" || particle == "PROTON" || particle == "ALPHA"))
      t0.push_back(e);
  }
  return t0;
}

}  // namespace velmo::testing
