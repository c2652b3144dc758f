/*
 * Moves text between one buffer per file and a host descriptor, and turns failed host calls into
 * numbered runtime errors. A file is bound to a name, opened, then read or written as its mode
 * allows; opening ends in attach, which resets the buffer and the append state. Reads refill the
 * buffer through fill once pos reaches len, while writes gather in the same buffer until flush
 * sends them out. For an append, flush makes the pending cut before the first new bytes, and
 * undo_append uses append_base and cut_tail to go back after a failure.
 */
#include "runtime/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/dos_path.h"
#include "runtime/runtime_error.h"

namespace {

// The buffer is larger than DOS's 128 bytes so that big files cost few calls
// into the kernel, and so that an append's lines reach the file in one write.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kAppendWindow = 128;

constexpr int kDiskFull = 101;

// Code 3 covers two cases: a name that could not be resolved arrives with ENOENT and reads "no
// such directory", while ENOTDIR, ENAMETOOLONG and ELOOP get the host's own text.
std::string reason(int code, int host_errno) {
  switch (code) {
    case 2:
      return "no such file";
    case 3:
      return host_errno == ENOENT ? "no such directory" : std::strerror(host_errno);
    case 4:
      return "too many open files";
    case 5:
      return host_errno == EISDIR ? "is a directory" : "access denied";
    case kDiskFull:
      return "disk full";
    case 150:
      return "read-only file system";
    default:
      return std::strerror(host_errno);
  }
}

[[noreturn]] void fail(int code, int host_errno, std::string_view what, std::string_view name,
                       const Site& where) {
  std::string detail = "cannot ";
  detail.append(what);
  std::string r = reason(code, host_errno);
  // Host texts start with a capital, which would look wrong after the colon. The cast is needed
  // because tolower is undefined for negative char values.
  if (!r.empty()) r[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(r[0])));
  // "cannot open NAME for reading: reason"; the verb goes before the name.
  const auto space = detail.find(' ', 7);
  // The search starts at 7, the length of "cannot ". "open for reading" has a space after "open",
  // so the name goes in there; "erase" has none, so the name goes at the end.
  if (space != std::string::npos) {
    detail.insert(space, std::string(" ") + std::string(name));
  } else {
    detail.append(" ").append(name);
  }
  detail.append(": ").append(r);
  runtime_error(code, detail, where);
}

[[noreturn]] void fail_errno(int host_errno, bool writing, std::string_view what,
                             std::string_view name, const Site& where) {
  fail(dos_error_code(host_errno, writing), host_errno, what, name, where);
}

// Opens the host file behind a DOS name; returns the descriptor, or -1 with
// *code set to the runtime error number.
int open_dos(std::string_view name, int flags, int* code, int* host_errno) {
  const HostName host = resolve_dos_name(name);
  if (host.dos_error != 0) {
    *code = host.dos_error;
    *host_errno = ENOENT;
    return -1;
  }
  int fd;
  do {
    fd = ::open(host.path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *host_errno = errno;
    // An I/O error while creating or opening for writing is a write fault.
    *code = dos_error_code(errno, (flags & O_ACCMODE) != O_RDONLY);
    return -1;
  }
  struct stat st;
  // The host lets a directory be opened for reading, so it has to be refused here rather than at
  // the first read.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    *host_errno = EISDIR;
    *code = 5;
    return -1;
  }
  return fd;
}

// Takes over the descriptor. It clears the append fields, so text_open_append can set them only
// after this has run.
void attach(TextFile& f, int fd, FileMode mode) {
  f.append_base = -1;
  f.cut_at = -1;
  f.cut_tail.clear();
  f.fd = fd;
  f.mode = mode;
  f.buffer.resize(kBufferSize);
  f.pos = 0;
  f.len = 0;
  f.physical_end = false;
}

void require_mode(TextFile& f, FileMode mode, const Site& where) {
  if (f.mode != mode) fail(103, EBADF, mode == FileMode::Read ? "read" : "write", f.name, where);
}

// Takes back what was appended to a file, and puts back the Ctrl-Z tail it
// was cut at. Best effort: it runs on the way out of a failure.
void undo_append(TextFile& f) {
  if (f.fd < 0 || f.append_base < 0) return;
  if (f.cut_at < 0) {  // the file was changed, the cut included
    // Example: a 1000-byte file with its Ctrl-Z at 990 was cut to 990 and then grew. Truncating to
    // 990 and writing the 10 saved bytes gives the old file back; O_APPEND puts them at the end.
    if (::ftruncate(f.fd, f.append_base) == 0 && !f.cut_tail.empty()) {
      [[maybe_unused]] const ssize_t n = ::write(f.fd, f.cut_tail.data(), f.cut_tail.size());
    }
  }
  // Keeps the destructor from undoing a second time.
  f.append_base = -1;
}

// Writes out what the buffer holds; a short write means a full disk.
void flush(TextFile& f, const Site& where) {
  if (f.len == 0) return;
  // The cut is made once, just before the first new bytes. The fields change only after ftruncate
  // succeeds: if it fails, cut_at is still set and undo_append leaves the file alone.
  if (f.cut_at >= 0) {
    if (::ftruncate(f.fd, f.cut_at) != 0) fail_errno(errno, true, "write", f.name, where);
    f.append_base = f.cut_at;
    f.cut_at = -1;
  }
  std::size_t done = 0;
  while (done < f.len) {
    const ssize_t n = ::write(f.fd, f.buffer.data() + done, f.len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || static_cast<std::size_t>(n) < f.len - done) {
      // A short write sets no errno, so ENOSPC stands in: 4096 bytes taken out of 65536 gives code
      // 101. The value is saved before undo_append makes calls that can change errno.
      const int host_errno = n < 0 ? errno : ENOSPC;
      const int code = n < 0 ? dos_error_code(host_errno, true) : kDiskFull;
      f.len = 0;
      undo_append(f);
      fail(code, host_errno, "write", f.name, where);
    }
    done += static_cast<std::size_t>(n);
  }
  f.len = 0;
}

// Makes sure a byte is ready to read unless the file has ended.
bool fill(TextFile& f, const Site& where) {
  if (f.pos < f.len) return true;
  // Once a read has returned 0 the end is remembered and the host is not asked again. A Ctrl-Z is
  // not looked for here; that is left to the callers.
  if (f.physical_end) return false;
  ssize_t n;
  do {
    n = ::read(f.fd, f.buffer.data(), f.buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) fail_errno(errno, false, "read", f.name, where);
  f.pos = 0;
  f.len = static_cast<std::size_t>(n);
  if (n == 0) f.physical_end = true;
  return n > 0;
}

void open_checked(TextFile& f, int flags, FileMode mode, std::string_view what, const Site& where) {
  int code = 0;
  int host_errno = 0;
  const int fd = open_dos(f.name, flags, &code, &host_errno);
  if (fd < 0) fail(code, host_errno, what, f.name, where);
  attach(f, fd, mode);
}

}  // namespace

// Several host errors share a number, so fail also passes the errno on to reason: EACCES and
// EISDIR are both 5, yet only EISDIR reads "is a directory".
int dos_error_code(int host_errno, bool writing) {
  switch (host_errno) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
      return 5;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EROFS:
      return 150;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 152;
    case EIO:
      return writing ? 160 : 161;
    default:
      return 162;
  }
}

// The undo needs the descriptor, so it comes before the close. Bytes still in the buffer are
// dropped. After text_close, fd is -1 and neither step does anything.
TextFile::~TextFile() {
  undo_append(*this);
  if (fd >= 0) ::close(fd);
}

void text_bind(TextFile& f, std::string_view name) {
  if (f.fd >= 0) ::close(f.fd);
  f.name.assign(name);
  f.fd = -1;
  f.mode = FileMode::Closed;
}

void text_open_read(TextFile& f, Site where) {
  open_checked(f, O_RDONLY, FileMode::Read, "open for reading", where);
}

int text_try_open_read(TextFile& f) {
  int code = 0;
  int host_errno = 0;
  const int fd = open_dos(f.name, O_RDONLY, &code, &host_errno);
  if (fd < 0) return code;
  attach(f, fd, FileMode::Read);
  return 0;
}

// Old contents go at the open, before anything is written. append_base stays -1, so nothing is
// taken back later.
void text_create(TextFile& f, Site where) {
  open_checked(f, O_WRONLY | O_CREAT | O_TRUNC, FileMode::Write, "create", where);
}

void text_create_fresh(TextFile& f, Site where) {
  const HostName host = resolve_dos_name(f.name);
  if (host.dos_error != 0) fail(host.dos_error, ENOENT, "create", f.name, where);
  // ENOENT only means there was no old file to remove.
  if (::unlink(host.path.c_str()) != 0 && errno != ENOENT) {
    fail_errno(errno, true, "create", f.name, where);
  }
  int fd;
  do {
    // O_EXCL makes the open fail if the name has come back since the unlink, instead of using what
    // is there.
    fd = ::open(host.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail_errno(errno, true, "create", f.name, where);
  attach(f, fd, FileMode::Write);
}

void text_open_append(TextFile& f, Site where) {
  // Reading is needed to inspect the tail, and O_APPEND sends writes to the end wherever the lseek
  // below leaves the offset. Without O_CREAT a missing file is error 2.
  open_checked(f, O_RDWR | O_APPEND, FileMode::Write, "open for appending", where);
  struct stat st;
  if (::fstat(f.fd, &st) != 0) fail_errno(errno, false, "open for appending", f.name, where);
  const off_t size = st.st_size;
  f.append_base = size;
  if (size <= 0) return;
  // A size of 1000 starts the search at 872; a size of 50 starts it at 0.
  const off_t start = size > static_cast<off_t>(kAppendWindow) ? size - kAppendWindow : 0;
  if (::lseek(f.fd, start, SEEK_SET) < 0) fail_errno(errno, false, "read", f.name, where);
  char tail[kAppendWindow];
  std::size_t got = 0;
  while (got < static_cast<std::size_t>(size - start)) {
    const ssize_t n = ::read(f.fd, tail + got, static_cast<std::size_t>(size - start) - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_errno(errno, false, "read", f.name, where);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The first Ctrl-Z in the window counts. With start 872 and i 118, cut_at is 990 and cut_tail
  // keeps the rest, Ctrl-Z included.
  for (std::size_t i = 0; i < got; ++i) {
    if (tail[i] == static_cast<char>(END_OF_TEXT)) {
      f.cut_at = start + static_cast<off_t>(i);
      f.cut_tail.assign(tail + i, got - i);
      break;
    }
  }
}

// An empty result can be a blank line or the end of the text; text_at_end tells them apart.
std::string text_read_line(TextFile& f, Site where) {
  require_mode(f, FileMode::Read, where);
  std::string line;
  while (fill(f, where)) {
    const std::uint8_t b = f.buffer[f.pos];
    if (b == END_OF_TEXT) return line;  // left in place: the text ends here
    ++f.pos;
    if (b == 13) {
      // The CR may be the last byte in the buffer, so fill runs again before the LF is looked for.
      // A lone CR also ends a line; a lone LF stays in it.
      if (fill(f, where) && f.buffer[f.pos] == 10) ++f.pos;
      return line;
    }
    // Extra bytes are consumed but not kept: a 300-byte line returns 255, and the next call starts
    // on the next line.
    if (line.size() < TEXT_MAX_LENGTH) line.push_back(static_cast<char>(b));
  }
  return line;
}

// Unlike text_read_line, this steps past a Ctrl-Z stored in the file.
std::uint8_t text_read_char(TextFile& f, Site where) {
  require_mode(f, FileMode::Read, where);
  if (!fill(f, where)) return END_OF_TEXT;
  return f.buffer[f.pos++];
}

bool text_at_end(TextFile& f, Site where) {
  require_mode(f, FileMode::Read, where);
  return !fill(f, where) || f.buffer[f.pos] == END_OF_TEXT;
}

// The view points into the buffer, so a later refill overwrites it. A Ctrl-Z in it is ordinary
// data here.
std::string_view text_read_ahead(TextFile& f, Site where) {
  require_mode(f, FileMode::Read, where);
  if (!fill(f, where)) return {};
  return {reinterpret_cast<const char*>(f.buffer.data()) + f.pos, f.len - f.pos};
}

void text_take(TextFile& f, std::size_t n) {
  // Clamped so that pos cannot pass len, which fill and the subtraction here rely on.
  f.pos += std::min(n, f.len - f.pos);
}

void text_write(TextFile& f, std::string_view s, Site where) {
  require_mode(f, FileMode::Write, where);
  while (!s.empty()) {
    // A full buffer is flushed only when more bytes follow. With 65530 held, 10 new bytes go in as
    // 6, a flush, then 4.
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
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int host_errno = errno;
    undo_append(f);
    fail_errno(host_errno, true, "write", f.name, where);
  }
}

void text_keep_appended(TextFile& f) {
  if (f.fd < 0 || f.append_base < 0 || f.cut_at >= 0) return;  // nothing written out yet
  // What the file holds now is its own; a later failure goes back only to here.
  struct stat st;
  // If the size cannot be read, -1 turns the undo off. The old tail is dropped because it no
  // longer belongs behind the kept text.
  f.append_base = ::fstat(f.fd, &st) == 0 ? st.st_size : -1;
  f.cut_tail.clear();
}

void text_close(TextFile& f, Site where) {
  if (f.mode == FileMode::Closed) fail(103, EBADF, "close", f.name, where);
  const bool writing = f.mode == FileMode::Write;
  if (writing) flush(f, where);  // on failure the descriptor is closed on the way out
  // The fields are reset before the close, so the destructor cannot close the same descriptor
  // number again if this close fails.
  const int fd = f.fd;
  f.fd = -1;
  f.mode = FileMode::Closed;
  f.append_base = -1;  // what was appended is the file's now
  if (::close(fd) != 0 && errno != EINTR) fail_errno(errno, writing, "close", f.name, where);
}

void file_erase(std::string_view name, Site where) {
  const HostName host = resolve_dos_name(name);
  if (host.dos_error != 0) fail(host.dos_error, ENOENT, "erase", name, where);
  // A missing file is an error here, unlike in text_create_fresh.
  if (::unlink(host.path.c_str()) != 0) fail_errno(errno, true, "erase", name, where);
}

void file_discard(std::string_view name) {
  const HostName host = resolve_dos_name(name);
  if (host.dos_error == 0) ::unlink(host.path.c_str());
}

void file_rename(std::string_view from, std::string_view to, Site where) {
  const HostName source = resolve_dos_name(from);
  const HostName target = resolve_dos_name(to);
  std::string what = "rename";
  if (source.dos_error != 0) fail(source.dos_error, ENOENT, what, from, where);
  if (target.dos_error != 0) fail(target.dos_error, ENOENT, what, to, where);
  if (::rename(source.path.c_str(), target.path.c_str()) != 0) {
    fail_errno(errno, true, what, from, where);
  }
}
