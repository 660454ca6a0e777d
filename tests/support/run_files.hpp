// The files a run leaves in its folder, for comparing runs byte for byte.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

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

}  // namespace velmo::testing
