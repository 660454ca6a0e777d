// The output file set of a run and the console, addressed by unit number.
#pragma once

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "run/printer.hpp"

namespace velmo {

class OutputFiles {
 public:
  explicit OutputFiles(std::ostream& console) : console_(&console) {}

  // The file name of a unit: the eight-column job name followed by the extension, or the fixed
  // name of the recoil file.
  static std::string file_name(const std::string& jobnam, int unit);
  // Opens (replacing) the nine files in the order .sho .nnn .ppp .aaa .ful .mlt .lib .alp and the
  // recoil file.  Returns the name of a file that could not be opened, or an empty string.
  std::string open(const std::filesystem::path& dir, const std::string& jobnam);
  bool is_open() const { return opened_; }

  // Units 1, 8, 10, 12, 14, 33, 71..73; 6 or 0 is the console.
  Printer& unit(int n);
  Printer& console() { return console_; }
  void flush_all();

  static constexpr int UNITS[] = {1, 71, 72, 73, 8, 10, 12, 14, 33};

 private:
  static constexpr int NFILES = 9;
  static int slot(int unit);

  Printer console_;
  std::ofstream streams_[NFILES];
  Printer printers_[NFILES];
  bool opened_ = false;
};

}  // namespace velmo
