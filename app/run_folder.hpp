// The folder of a run, held for the whole run: an advisory lock that the system releases when
// the process ends, however it ends, so two runs never write the same files.
#pragma once

#include <filesystem>
#include <string>

namespace velmo {

class RunFolder {
 public:
  enum class State { Held, Busy, Unusable };

  explicit RunFolder(const std::filesystem::path& dir);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  State state() const { return state_; }
  // The folder's descriptor, for opening the output files in it.
  int fd() const { return fd_; }
  // The system's reason when the folder is unusable.
  const std::string& reason() const { return reason_; }

 private:
  int fd_ = -1;
  State state_ = State::Unusable;
  std::string reason_;
};

}  // namespace velmo
