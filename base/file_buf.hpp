// The stream buffer of an output file: a buffer over a file descriptor that keeps the system's
// reason for the first failed write, sync or close.
#pragma once

#include <streambuf>
#include <vector>

namespace velmo {

class FileBuf : public std::streambuf {
 public:
  FileBuf() = default;
  ~FileBuf() override;
  FileBuf(const FileBuf&) = delete;
  FileBuf& operator=(const FileBuf&) = delete;

  // Takes over an open descriptor.
  void attach(int fd);
  bool is_open() const { return fd_ >= 0; }
  // errno of the first failure, 0 when none.
  int error() const { return err_; }
  // Writes the buffer out; with `to_disk` also asks the system to put the file on its disk.
  bool commit(bool to_disk);
  // Writes the buffer out and closes the descriptor.
  bool close();

 protected:
  int_type overflow(int_type c) override;
  int sync() override { return commit(false) ? 0 : -1; }

 private:
  bool drain();
  int fd_ = -1;
  int err_ = 0;
  std::vector<char> buf_;
};

}  // namespace velmo
