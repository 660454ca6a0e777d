/*
 * Maps unit numbers to nine files named from the job name, plus the console. slot finds a unit's
 * index in UNITS, and that index picks both the stream and its printer. open creates the files in
 * that order, and unit hands out a printer, with 6 and 0 going to the console.
 */
#include "run/output_files.hpp"

#include <stdexcept>

namespace velmo {

int OutputFiles::slot(int unit) {
  for (int i = 0; i < NFILES; ++i)
    if (UNITS[i] == unit) return i;
  // An unknown unit gives -1, which unit() turns into a logic_error.
  return -1;
}

std::string OutputFiles::file_name(const std::string& jobnam, int unit) {
  switch (unit) {
    case 1: return jobnam + ".sho";
    case 71: return jobnam + ".nnn";
    case 72: return jobnam + ".ppp";
    case 73: return jobnam + ".aaa";
    case 8: return jobnam + ".ful";
    case 10: return jobnam + ".mlt";
    case 12: return jobnam + ".lib";
    case 14: return jobnam + ".alp";
    case 33: return "d2sdedo.7r";
    default: throw std::logic_error("no output file on unit " + std::to_string(unit));
  }
}

std::string OutputFiles::open(const std::filesystem::path& dir, const std::string& jobnam) {
  for (int i = 0; i < NFILES; ++i) {
    std::string name = file_name(jobnam, UNITS[i]);
    streams_[i].open(dir / name, std::ios::out | std::ios::trunc | std::ios::binary);
    // After a failure opened_ stays false, so is_open reports no files even though earlier ones
    // are open.
    if (!streams_[i]) return name;
    printers_[i].attach(&streams_[i]);
  }
  opened_ = true;
  return {};
}

Printer& OutputFiles::unit(int n) {
  if (n == 6 || n == 0) return console_;
  int s = slot(n);
  if (s < 0) throw std::logic_error("no output unit " + std::to_string(n));
  return printers_[s];
}

void OutputFiles::flush_all() {
  console_.flush();
  for (auto& s : streams_)
    if (s.is_open()) s.flush();
}

}  // namespace velmo
