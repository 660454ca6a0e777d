/*
 * Implements a stream buffer over a raw file descriptor with a 32 KiB buffer. Output collects in
 * the buffer until overflow, commit or close drains it with write. The first error is kept in
 * err_, and every later drain, commit or close then reports failure.
 */
#include "base/file_buf.hpp"

#include <unistd.h>

#include <cerrno>

namespace velmo {

FileBuf::~FileBuf() { close(); }

void FileBuf::attach(int fd) {
  close();
  fd_ = fd;
  err_ = 0;
  buf_.assign(1 << 15, '\0');
  setp(buf_.data(), buf_.data() + buf_.size());
}

bool FileBuf::drain() {
  if (fd_ < 0) return false;
  const char* p = pbase();
  while (p < pptr()) {
    const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
    // A write interrupted by a signal is retried; a write of zero bytes is recorded as EIO.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (err_ == 0) err_ = n < 0 ? errno : EIO;
      // The buffer is reset even on failure, so the bytes not yet written are discarded.
      setp(buf_.data(), buf_.data() + buf_.size());
      return false;
    }
    p += n;
  }
  setp(buf_.data(), buf_.data() + buf_.size());
  return err_ == 0;
}

FileBuf::int_type FileBuf::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

bool FileBuf::commit(bool to_disk) {
  if (!drain()) return false;
  // EINVAL and EROFS from fdatasync are not counted as errors.
  if (to_disk && ::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    err_ = errno;
    return false;
  }
  return true;
}

bool FileBuf::close() {
  if (fd_ < 0) return err_ == 0;
  const bool ok = drain();
  // An EINTR from close is not recorded, and the descriptor is marked closed either way, so it is
  // never closed twice.
  if (::close(fd_) != 0 && err_ == 0 && errno != EINTR) err_ = errno;
  fd_ = -1;
  return ok && err_ == 0;
}

}  // namespace velmo
