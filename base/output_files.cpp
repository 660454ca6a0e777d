/*
 * Holds a run's output files and the console, each written through a Printer addressed by unit
 * number. open opens or creates every file of UNITS in the given folder and checks that each is a
 * regular file. Only after all are open does it run the caller's hook, empty the files and bind
 * each FileBuf, ostream and Printer. A failure before the emptying closes what was opened and
 * removes the files this call created. commit, close and flush_all push the buffered text out;
 * commit and close turn a failed write into OutputError.
 */
#include "base/output_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "base/errors.hpp"

namespace velmo {

OutputFiles::OutputFiles(std::ostream& console) : console_(&console) {
  console_.set_label("the console", true);
}

// The position of a unit in UNITS, which also indexes files_ and printers_; -1 for any other unit.
int OutputFiles::slot(int unit) {
  for (int i = 0; i < NFILES; ++i)
    if (UNITS[i] == unit) return i;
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
    // Unit 33 ignores the job name: jobnam "RUN1" gives "RUN1.sho" for unit 1 but "d2sdedo.7r" for
    // unit 33.
    case 33: return "d2sdedo.7r";
    default: throw std::logic_error("no output file on unit " + std::to_string(unit));
  }
}

namespace {

// What a name that is not a regular file names, for messages.
const char* file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

}  // namespace

void OutputFiles::open(int dirfd, const std::string& jobnam,
                       const std::function<void()>& before_emptying) {
  int fds[NFILES];
  bool created[NFILES] = {};  // made by this opening: removed again when the opening fails
  int n = 0;
  // fail closes the first n descriptors and unlinks those this call created, so files that already
  // existed are left as they were. A caller raises n first when fds[n] must be included.
  auto fail = [&](const std::string& name, const char* what, const auto& reason) {
    for (int k = 0; k < n; ++k) {
      ::close(fds[k]);
      if (created[k]) ::unlinkat(dirfd, file_name(jobnam, UNITS[k]).c_str(), 0);
    }
    throw OutputError("the output file \"" + name + "\"", what, reason);
  };
  for (; n < NFILES; ++n) {
    const std::string name = file_name(jobnam, UNITS[n]);
    struct stat there {};
    // This is checked before openat, because O_CREAT would make a missing file exist. With
    // AT_SYMLINK_NOFOLLOW a symbolic link of that name counts as existing.
    created[n] =
        ::fstatat(dirfd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    // O_NONBLOCK: a named pipe of that name must not hold the run; it is refused below.
    const int fd = ::openat(dirfd, name.c_str(),
                            O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
      const int err = errno;
      // O_NOFOLLOW makes openat fail with ELOOP on a symbolic link, which is reported in words
      // instead of the system's text.
      if (err == ELOOP) fail(name, "opened", "it is a symbolic link, which velmo does not follow");
      fail(name, "opened", err);
    }
    fds[n] = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(name, "opened", errno);
    if (!S_ISREG(st.st_mode)) {
      // n is raised first so that fail also closes this descriptor and removes the file if this
      // call created it.
      ++n;
      fail(name, "opened", std::string("it is ") + file_kind(st.st_mode) + ", not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (before_emptying) {
    try {
      before_emptying();
    } catch (...) {
      // A throwing hook closes every descriptor and rethrows. Nothing has been emptied yet, and
      // files created by this call stay in place.
      for (int k = 0; k < n; ++k) ::close(fds[k]);
      throw;
    }
  }
  // The emptying waits until every file is open, so a failed opening never empties a file.
  for (int i = 0; i < NFILES; ++i)
    if (::ftruncate(fds[i], 0) != 0) fail(file_name(jobnam, UNITS[i]), "emptied", errno);
  for (int i = 0; i < NFILES; ++i) {
    files_[i].name = file_name(jobnam, UNITS[i]);
    files_[i].buf.attach(fds[i]);
    // clear resets any error state left on the stream before it is reused.
    files_[i].os.clear();
    printers_[i].attach(&files_[i].os);
    printers_[i].set_label("the output file \"" + files_[i].name + "\"", false);
  }
  opened_ = true;
}

void OutputFiles::attach_all(std::ostream& os) {
  for (auto& p : printers_) p.attach(&os);
}

Printer& OutputFiles::unit(int n) {
  if (n == 6 || n == 0) return console_;
  int s = slot(n);
  if (s < 0) throw std::logic_error("no output unit " + std::to_string(n));
  return printers_[s];
}

// sinks[0] receives the console, and sinks[1 + i] receives unit UNITS[i].
void OutputFiles::capture(std::ostream* const (&sinks)[1 + NFILES]) {
  console_.attach(sinks[0]);
  for (int i = 0; i < NFILES; ++i) printers_[i].attach(sinks[1 + i]);
}

void OutputFiles::append(int unit, std::string_view text) {
  if (!text.empty()) this->unit(unit).raw(text);
}

void OutputFiles::commit() {
  console_.flush();
  // Only open buffers are committed. The first failure throws with its saved errno, and the files
  // after it are not committed.
  for (auto& f : files_)
    if (f.buf.is_open() && !f.buf.commit(true))
      throw OutputError("the output file \"" + f.name + "\"", "written", f.buf.error());
}

void OutputFiles::close() {
  console_.flush();
  for (auto& f : files_)
    if (f.buf.is_open() && !f.buf.close())
      throw OutputError("the output file \"" + f.name + "\"", "written", f.buf.error());
}

// Errors from the console flush and from each close are swallowed, so every open file still gets
// its close attempt.
void OutputFiles::flush_all() noexcept {
  try {
    console_.flush();
  } catch (...) {
  }
  for (auto& f : files_) f.buf.close();
}

}  // namespace velmo
