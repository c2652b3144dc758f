#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "files/dos_error.h"
#include "files/dos_path.h"
#include "files/file_lock.h"
#include "process/runtime_error.h"
#include "process/signals.h"

namespace {

// The buffer is larger than DOS's 128 bytes so that an append's lines
// reach the file in one write.
constexpr std::size_t kBufferSize = 64 * 1024;

// Causes of a failure that are not host errors, in place of an errno.
constexpr int kNotRegular = -1;  // a FIFO, a device or a socket under the name
constexpr int kNulInName = -2;   // the name holds a NUL byte
constexpr int kLockBusy = -3;    // another program kept its lock

std::string reason(int code, int host_errno) {
  switch (host_errno) {
    case kNotRegular:
      return "not a regular file";
    case kNulInName:
      return "the name holds a NUL byte";
    case kLockBusy:
      return "another program holds its lock";
    default:
      break;
  }
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return "no such file";
    case ERROR_PATH_NOT_FOUND:
      return host_errno == ENOENT ? "no such directory" : std::strerror(host_errno);
    case ERROR_TOO_MANY_OPEN_FILES:
      return "too many open files";
    case ERROR_ACCESS_DENIED:
      return host_errno == EISDIR ? "is a directory" : "access denied";
    case ERROR_DISK_FULL:
      return "disk full";
    case ERROR_WRITE_PROTECTED:
      return "read-only file system";
    default:
      return std::strerror(host_errno);
  }
}

// "cannot open NAME for reading: no such file": the verb, the name, what
// the file was wanted for (may be empty) and the reason.
[[noreturn]] void fail(int code, int host_errno, std::string_view verb, std::string_view name,
                       std::string_view purpose, const Site& where) {
  std::string detail = "cannot ";
  detail.append(verb).append(" ").append(name);
  if (!purpose.empty()) detail.append(" ").append(purpose);
  std::string r = reason(code, host_errno);
  if (!r.empty()) r[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(r[0])));
  detail.append(": ").append(r);
  runtime_error(code, detail, where);
}

[[noreturn]] void fail_errno(int host_errno, bool writing, std::string_view verb,
                             std::string_view name, const Site& where) {
  fail(dos_error_code(host_errno, writing), host_errno, verb, name, "", where);
}

// A call interrupted by a signal: the program ends if the signal calls for
// it, and the call is made again otherwise.
bool interrupted(long rc) {
  if (rc >= 0 || errno != EINTR) return false;
  signals_end_if_pending();
  return true;
}

// The host name behind a DOS name, or the runtime error and its cause.
struct Resolved {
  HostName host;
  int code = 0;
  int cause = 0;
};

Resolved resolve(std::string_view name) {
  Resolved r;
  // A NUL would cut the name short at the host, which would then act on
  // whatever file the shortened name reaches.
  if (name.find('\0') != std::string_view::npos) {
    r.code = ERROR_PATH_NOT_FOUND;
    r.cause = kNulInName;
    return r;
  }
  r.host = resolve_dos_name(name);
  if (r.host.dos_error != 0) {
    r.code = r.host.dos_error;
    r.cause = ENOENT;
  }
  return r;
}

// Opens the host file behind a DOS name; returns the descriptor, or -1 with
// *code set to the runtime error number and *cause to what caused it. The
// open does not wait: a FIFO or a device is refused, not waited on.
int open_dos(std::string_view name, int flags, int* code, int* cause) {
  const Resolved r = resolve(name);
  if (r.code != 0) {
    *code = r.code;
    *cause = r.cause;
    return -1;
  }
  const char* path = r.host.path.c_str();
  int fd;
  do {
    fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (interrupted(fd));
  if (fd < 0) {
    const int e = errno;
    struct stat st;
    // A FIFO without a reader refuses a writer with ENXIO.
    if (e == ENXIO && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
      *code = ERROR_ACCESS_DENIED;
      *cause = kNotRegular;
      return -1;
    }
    *cause = e;
    // An I/O error while creating or opening for writing is a write fault.
    *code = dos_error_code(e, (flags & O_ACCMODE) != O_RDONLY);
    return -1;
  }
  struct stat st;
  int problem = 0;
  if (::fstat(fd, &st) != 0) {
    problem = errno;
  } else if (S_ISDIR(st.st_mode)) {
    problem = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    problem = kNotRegular;
  }
  if (problem == 0) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) problem = errno;
  }
  if (problem != 0) {
    ::close(fd);
    *cause = problem;
    *code = problem > 0 ? dos_error_code(problem, false) : ERROR_ACCESS_DENIED;
    return -1;
  }
  return fd;
}

void attach(TextFile& f, int fd, FileMode mode) {
  f.fd = fd;
  f.mode = mode;
  f.buffer.resize(kBufferSize);
  f.pos = 0;
  f.len = 0;
  f.physical_end = false;
  f.appending = false;
  f.size_seen = 0;
  f.cut_at = -1;
  f.cut_tail.clear();
  f.cut_made = -1;
  f.ours_at = -1;
  f.ours.clear();
  f.ours_whole = true;
}

void require_mode(TextFile& f, FileMode mode, const Site& where) {
  if (f.mode != mode) {
    fail(ERROR_FILE_NOT_OPEN, EBADF, mode == FileMode::Read ? "read" : "write", f.name, "", where);
  }
}

// Reads exactly `n` bytes at `at`, unless the file ends first; the bytes
// read. An interruption is not a reason to end here: this also runs in the
// take-back, on the way out of the program, where nothing may end it twice.
std::string read_at(int fd, off_t at, std::size_t n) {
  std::string bytes(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, bytes.data() + got, n - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  bytes.resize(got);
  return bytes;
}

off_t current_size(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

// Whether the span [at, at + bytes.size()) holds `bytes` and ends the file.
bool ends_with_at(int fd, off_t at, const std::string& bytes) {
  return current_size(fd) == at + static_cast<off_t>(bytes.size()) &&
         read_at(fd, at, bytes.size()) == bytes;
}

// Takes back what this program appended to a file, and puts back the
// Ctrl-Z tail it was cut at, but only while those bytes are still the
// file's last: text another program appended after them is never cut off.
// Bytes that cannot be taken back are kept, and standard error says so.
// Best effort: it runs on the way out of a failure.
void undo_append(TextFile& f) {
  if (f.fd < 0 || !f.appending) return;
  f.appending = false;
  if (f.cut_made < 0 && f.ours.empty()) return;  // the file is as it was found
  if (f.ours_whole && f.ours_at >= 0 && ends_with_at(f.fd, f.ours_at, f.ours)) {
    if (::ftruncate(f.fd, f.ours_at) == 0 && f.cut_made >= 0 && f.ours_at == f.cut_made) {
      [[maybe_unused]] const ssize_t n = ::write(f.fd, f.cut_tail.data(), f.cut_tail.size());
    }
    return;
  }
  if (!f.ours.empty()) {
    runtime_note("kept the " + std::to_string(f.ours.size()) + " bytes this run added to " +
                 f.name + ": another program has written to it since");
  }
}

// The Ctrl-Z tail found at open is cut when the first new bytes go out, if
// it is still the file's end; otherwise someone has written since, and the
// new text goes after what they wrote.
void cut_tail_if_still_there(TextFile& f, const Site& where) {
  if (f.cut_at < 0) return;
  const off_t at = f.cut_at;
  f.cut_at = -1;
  if (f.size_seen != at + static_cast<off_t>(f.cut_tail.size()) ||
      !ends_with_at(f.fd, at, f.cut_tail)) {
    f.cut_tail.clear();
    return;
  }
  if (::ftruncate(f.fd, at) != 0) fail_errno(errno, true, "write", f.name, where);
  f.cut_made = at;
  f.ours_at = at;
}

// Notes where a write of `n` bytes landed in a file open for appending.
void note_ours(TextFile& f, const std::uint8_t* bytes, std::size_t n) {
  if (!f.appending) return;
  const off_t end = ::lseek(f.fd, 0, SEEK_CUR);
  const off_t start = end - static_cast<off_t>(n);
  if (end < 0) {
    f.ours_whole = false;
  } else if (f.ours.empty() && (f.ours_at < 0 || f.ours_at == start)) {
    f.ours_at = start;
  } else if (start != f.ours_at + static_cast<off_t>(f.ours.size())) {
    f.ours_whole = false;  // someone appended between two of our writes
  }
  f.ours.append(reinterpret_cast<const char*>(bytes), n);
}

// Writes out what the buffer holds; a short write means a full disk. On a
// failure the program ends, and the file's owner takes back what was
// appended (see ~TextFile) once the error has been reported.
void flush(TextFile& f, const Site& where) {
  if (f.len == 0) return;
  if (f.appending) cut_tail_if_still_there(f, where);
  std::size_t done = 0;
  while (done < f.len) {
    const ssize_t n = ::write(f.fd, f.buffer.data() + done, f.len - done);
    if (interrupted(n)) continue;
    if (n > 0) note_ours(f, f.buffer.data() + done, static_cast<std::size_t>(n));
    if (n <= 0 || static_cast<std::size_t>(n) < f.len - done) {
      const int host_errno = n < 0 ? errno : ENOSPC;
      const int code = n < 0 ? dos_error_code(host_errno, true) : ERROR_DISK_FULL;
      f.len = 0;
      fail(code, host_errno, "write", f.name, "", where);
    }
    done += static_cast<std::size_t>(n);
  }
  f.len = 0;
}

// Makes sure a byte is ready to read unless the file has ended.
bool fill(TextFile& f, const Site& where) {
  if (f.pos < f.len) return true;
  if (f.physical_end) return false;
  ssize_t n;
  do {
    n = ::read(f.fd, f.buffer.data(), f.buffer.size());
  } while (interrupted(n));
  if (n < 0) fail_errno(errno, false, "read", f.name, where);
  f.pos = 0;
  f.len = static_cast<std::size_t>(n);
  if (n == 0) f.physical_end = true;
  return n > 0;
}

void open_checked(TextFile& f, int flags, FileMode mode, std::string_view purpose,
                  const Site& where) {
  int code = 0;
  int cause = 0;
  const int fd = open_dos(f.name, flags, &code, &cause);
  if (fd < 0) fail(code, cause, "open", f.name, purpose, where);
  attach(f, fd, mode);
}

// The directory part of a host path, "." for a bare name.
std::string directory_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Waits until the directory's entries are on the disk. A file system that
// cannot sync a directory (EINVAL) keeps them by its own rules.
void sync_directory(const std::string& dir, std::string_view name, const Site& where) {
  int fd;
  do {
    fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (interrupted(fd));
  if (fd < 0) fail_errno(errno, false, "open the directory of", name, where);
  int rc;
  do {
    rc = ::fsync(fd);
  } while (interrupted(rc));
  const int e = errno;
  ::close(fd);  // read-only: nothing is lost should it fail
  if (rc != 0 && e != EINVAL) fail_errno(e, true, "write the directory of", name, where);
}

}  // namespace

void file_fail(int host_errno, bool writing, std::string_view verb, std::string_view name,
               Site where) {
  fail_errno(host_errno, writing, verb, name, where);
}

TextFile::~TextFile() {
  undo_append(*this);
  if (fd >= 0) ::close(fd);
}

void text_bind(TextFile& f, std::string_view name) {
  if (f.fd >= 0) ::close(f.fd);
  f.name.assign(name);
  f.fd = -1;
  f.mode = FileMode::Closed;
  f.appending = false;
}

void text_open_read(TextFile& f, Site where) {
  open_checked(f, O_RDONLY, FileMode::Read, "for reading", where);
}

int text_try_open_read(TextFile& f) {
  int code = 0;
  int cause = 0;
  const int fd = open_dos(f.name, O_RDONLY, &code, &cause);
  if (fd < 0) return code;
  attach(f, fd, FileMode::Read);
  return 0;
}

void text_create(TextFile& f, Site where) {
  open_checked(f, O_WRONLY | O_CREAT | O_TRUNC, FileMode::Write, "", where);
}

void text_create_fresh(TextFile& f, Site where) {
  const Resolved r = resolve(f.name);
  if (r.code != 0) fail(r.code, r.cause, "create", f.name, "", where);
  if (::unlink(r.host.path.c_str()) != 0 && errno != ENOENT) {
    fail_errno(errno, true, "create", f.name, where);
  }
  int fd;
  do {
    fd = ::open(r.host.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (interrupted(fd));
  if (fd < 0) fail_errno(errno, true, "create", f.name, where);
  attach(f, fd, FileMode::Write);
}

void text_lock(TextFile& f, Site where) {
  if (f.mode == FileMode::Closed) fail(ERROR_FILE_NOT_OPEN, EBADF, "lock", f.name, "", where);
  if (lock_whole_file(f.fd, f.mode == FileMode::Write) == LockResult::Busy) {
    fail(ERROR_LOCK_VIOLATION, kLockBusy, "lock", f.name, "", where);
  }
}

void text_open_append(TextFile& f, Site where) {
  open_checked(f, O_RDWR | O_APPEND, FileMode::Write, "for appending", where);
  // The size and the tail are read under the lock, so that no writer who
  // honours it can change them before the new text is on the disk.
  text_lock(f, where);
  const off_t size = current_size(f.fd);
  if (size < 0) fail_errno(errno, false, "open", f.name, where);
  f.appending = true;
  f.size_seen = size;
  if (size == 0) return;
  const auto start = static_cast<off_t>(append_window_start(static_cast<std::size_t>(size)));
  const std::string tail = read_at(f.fd, start, static_cast<std::size_t>(size - start));
  const auto z = append_cut_in_tail(tail);
  if (z != std::string::npos && tail.size() == static_cast<std::size_t>(size - start)) {
    f.cut_at = start + static_cast<off_t>(z);
    f.cut_tail = tail.substr(z);
  }
}

bool text_same_file(const TextFile& a, const TextFile& b) {
  struct stat sa;
  struct stat sb;
  return a.fd >= 0 && b.fd >= 0 && ::fstat(a.fd, &sa) == 0 && ::fstat(b.fd, &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string text_read_line(TextFile& f, Site where) {
  require_mode(f, FileMode::Read, where);
  std::string line;
  while (fill(f, where)) {
    const std::uint8_t b = f.buffer[f.pos];
    if (b == END_OF_TEXT) return line;  // left in place: the text ends here
    ++f.pos;
    if (b == 13) {
      if (fill(f, where) && f.buffer[f.pos] == 10) ++f.pos;
      return line;
    }
    if (line.size() < TEXT_MAX_LENGTH) line.push_back(static_cast<char>(b));
  }
  return line;
}

std::uint8_t text_read_char(TextFile& f, Site where) {
  require_mode(f, FileMode::Read, where);
  if (!fill(f, where)) return END_OF_TEXT;
  return f.buffer[f.pos++];
}

bool text_at_end(TextFile& f, Site where) {
  require_mode(f, FileMode::Read, where);
  return !fill(f, where) || f.buffer[f.pos] == END_OF_TEXT;
}

void text_write(TextFile& f, std::string_view s, Site where) {
  require_mode(f, FileMode::Write, where);
  while (!s.empty()) {
    if (f.len == f.buffer.size()) flush(f, where);
    const std::size_t n = std::min(s.size(), f.buffer.size() - f.len);
    std::memcpy(f.buffer.data() + f.len, s.data(), n);
    f.len += n;
    s.remove_prefix(n);
  }
}

void text_write_line(TextFile& f, std::string_view s, Site where) {
  text_write(f, s, where);
  text_write(f, "\r\n", where);
}

void text_sync(TextFile& f, Site where) {
  require_mode(f, FileMode::Write, where);
  flush(f, where);
  int rc;
  do {
    rc = ::fsync(f.fd);
  } while (interrupted(rc));
  if (rc != 0) fail_errno(errno, true, "write", f.name, where);
}

void text_keep_appended(TextFile& f) {
  if (f.fd < 0 || !f.appending || f.cut_at >= 0) return;  // nothing written out yet
  // What the file holds now is its own; a later failure goes back only to here.
  f.ours_at = -1;
  f.ours.clear();
  f.ours_whole = true;
  f.cut_made = -1;
  f.cut_tail.clear();
}

void text_close(TextFile& f, Site where) {
  if (f.mode == FileMode::Closed) fail(ERROR_FILE_NOT_OPEN, EBADF, "close", f.name, "", where);
  const bool writing = f.mode == FileMode::Write;
  if (writing) flush(f, where);  // on failure the descriptor is closed on the way out
  const int fd = f.fd;
  f.fd = -1;
  f.mode = FileMode::Closed;
  f.appending = false;  // what was appended is the file's now
  if (::close(fd) != 0 && errno != EINTR) fail_errno(errno, writing, "close", f.name, where);
}

void file_erase(std::string_view name, Site where) {
  const Resolved r = resolve(name);
  if (r.code != 0) fail(r.code, r.cause, "erase", name, "", where);
  if (::unlink(r.host.path.c_str()) != 0) fail_errno(errno, true, "erase", name, where);
}

void file_discard(std::string_view name) {
  const Resolved r = resolve(name);
  if (r.code == 0) ::unlink(r.host.path.c_str());
}

void file_clear_stale(std::string_view name, Site where) {
  const Resolved r = resolve(name);
  struct stat st;
  if (r.code != 0 || ::lstat(r.host.path.c_str(), &st) != 0) return;  // none there
  if (::unlink(r.host.path.c_str()) != 0 && errno != ENOENT) {
    fail_errno(errno, true, "erase", name, where);
  }
}

void file_rename(std::string_view from, std::string_view to, Site where) {
  const Resolved source = resolve(from);
  const Resolved target = resolve(to);
  if (source.code != 0) fail(source.code, source.cause, "rename", from, "", where);
  if (target.code != 0) fail(target.code, target.cause, "rename", to, "", where);
  if (::rename(source.host.path.c_str(), target.host.path.c_str()) != 0) {
    fail_errno(errno, true, "rename", from, where);
  }
  sync_directory(directory_of(target.host.path), to, where);
}

int file_lock_directory(std::string_view dir, Site where) {
  const Resolved r = resolve(dir);
  const std::string name =
      dir == "." ? "the current directory" : "the directory " + std::string(dir);
  if (r.code != 0) fail(r.code, r.cause, "lock", name, "", where);
  int fd;
  do {
    fd = ::open(r.host.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (interrupted(fd));
  if (fd < 0) fail_errno(errno, false, "lock", name, where);
  switch (lock_exclusive(fd)) {
    case LockResult::Held:
      return fd;
    case LockResult::Unsupported:
      ::close(fd);
      return -1;
    case LockResult::Busy:
      ::close(fd);
      fail(ERROR_LOCK_VIOLATION, kLockBusy, "lock", name, "", where);
  }
  return -1;
}

void file_unlock_directory(int handle) {
  if (handle >= 0) ::close(handle);  // read-only: nothing is lost should it fail
}
