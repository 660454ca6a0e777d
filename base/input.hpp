// Input units: a sequential text file read record by record, formatted (with an edit-descriptor
// list) or list-directed (free form), with read-text, end-of-file detection and backspace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.hpp"

namespace velmo {

// A variable that an input statement fills.
class InTarget {
 public:
  enum class Kind : std::uint8_t { Int, Float, Double, Text, Floats };
  InTarget(int& v) : kind_(Kind::Int), p_(&v) {}
  InTarget(float& v) : kind_(Kind::Float), p_(&v) {}
  InTarget(double& v) : kind_(Kind::Double), p_(&v) {}
  InTarget(std::string& v) : kind_(Kind::Text), p_(&v) {}
  InTarget(std::span<float> v) : kind_(Kind::Floats), p_(v.data()), n_(v.size()) {}

  Kind kind() const { return kind_; }
  void* ptr() const { return p_; }
  std::size_t count() const { return kind_ == Kind::Floats ? n_ : 1; }

 private:
  Kind kind_;
  void* p_;
  std::size_t n_ = 0;
};

class InputUnit {
 public:
  // name: the file name used in messages; content: the whole text of the file.
  InputUnit(std::string name, std::string_view content);
  // Reads the file; false when it cannot be opened.
  static bool load(const std::filesystem::path& path, std::string name, InputUnit& out);
  // The whole text of a file; false when it cannot be read, with the reason in `why` (the
  // system's text, or "it is a folder") when it is given.
  static bool read_file(const std::filesystem::path& path, std::string& text,
                        std::string* why = nullptr);

  // The next record as text; false (and nothing consumed) at the end of the file.
  bool read_text(std::string& record);
  // The next read returns the record read last.
  void backspace();
  // True when every record not yet read is blank (or none is left).
  bool rest_is_blank() const;
  void skip_to_end() { next_ = records_.size(); }

  // List-directed read.  `expected` says, for messages, what the statement reads.
  template <class... T>
  void read_list(std::string_view expected, T&... vars) {
    InTarget t[] = {InTarget(vars)...};
    read_list_targets(expected, t);
  }
  // Formatted read with an edit-descriptor list (A, F, X, / and groups).
  template <class... T>
  void read_formatted(const Format& f, std::string_view expected, T&&... vars) {
    InTarget t[] = {InTarget(vars)...};
    read_formatted_targets(f, expected, t);
  }

  void read_list_targets(std::string_view expected, std::span<const InTarget> targets);
  void read_formatted_targets(const Format& f, std::string_view expected,
                              std::span<const InTarget> targets);

  // Refuses a value read from the record at `line`: throws the message naming it.
  [[noreturn]] void refuse(int line, std::string_view expected, std::string found) const;

  const std::string& name() const { return name_; }
  // 1-based number of the record read last (0 before the first read).
  int line() const { return static_cast<int>(next_); }

  // A number whose list-directed read stopped at a comma followed by digits ("14,5" read as 14,
  // the rest of the record ignored): a decimal comma, most likely.
  struct SplitNumber {
    int line;
    std::string text;  // "14,5"
    std::string read;  // "14"
  };
  const std::vector<SplitNumber>& split_numbers() const { return split_numbers_; }

 private:
  [[noreturn]] void fail_eof(std::string_view expected) const;
  [[noreturn]] void fail_text(std::string_view expected, std::string found) const;
  const std::string& next_record(std::string_view expected);

  std::string name_;
  std::vector<std::string> records_;
  std::size_t next_ = 0;
  std::vector<SplitNumber> split_numbers_;
};

}  // namespace velmo
