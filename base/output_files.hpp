// The output file set of a run and the console, addressed by unit number.
#pragma once

#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "base/file_buf.hpp"
#include "base/printer.hpp"

namespace velmo {

class OutputFiles {
 public:
  explicit OutputFiles(std::ostream& console);

  // The file name of a unit: the eight-column job name followed by the extension, or the fixed
  // name of the recoil file.
  static std::string file_name(const std::string& jobnam, int unit);
  // Opens the nine files in the order .sho .nnn .ppp .aaa .ful .mlt .lib .alp and the recoil file
  // in the folder open as `dirfd`: each is created when missing, never through a symbolic link,
  // and must be a regular file; only when all nine are open are they emptied, right after
  // `before_emptying` (which may throw: then no file has been changed either).  Throws
  // OutputError naming the first file that cannot be opened (then no file has been changed).
  void open(int dirfd, const std::string& jobnam,
            const std::function<void()>& before_emptying = {});
  // Every unit writes to `os` (tests and the fuzzer).
  void attach_all(std::ostream& os);
  bool is_open() const { return opened_; }

  // Units 1, 8, 10, 12, 14, 33, 71..73; 6 or 0 is the console.
  Printer& unit(int n);
  Printer& console() { return console_; }
  // Writes every file out and asks the system to put it on disk (after each task's summary).
  // Throws OutputError.
  void commit();
  // Writes every file out and closes it; throws OutputError for the first that fails.
  void close();
  // Writes out what can be written, without a word: on the way out of a failed run.
  void flush_all() noexcept;

  static constexpr int UNITS[] = {1, 71, 72, 73, 8, 10, 12, 14, 33};
  // The files of a run, one per unit of UNITS.
  static constexpr int NFILES = static_cast<int>(std::size(UNITS));

  // Sends the console and every unit to streams of their own, in the order console, UNITS (a
  // worker of the parallel mode keeps the lines of its events this way).
  void capture(std::ostream* const (&sinks)[1 + NFILES]);
  // Appends text as it stands to a unit (6: the console).
  void append(int unit, std::string_view text);

 private:
  static int slot(int unit);
  struct File {
    FileBuf buf;
    std::ostream os{&buf};
    std::string name;
  };

  Printer console_;
  File files_[NFILES];
  Printer printers_[NFILES];
  bool opened_ = false;
};

}  // namespace velmo
