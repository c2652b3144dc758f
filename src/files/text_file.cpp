// SPDX-License-Identifier: MIT
#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/dos_path.h"
#include "files/file_lock.h"

namespace {

// The buffer is larger than DOS's 128 bytes so that an append's lines
// reach the file in one write.
constexpr std::size_t kBufferSize = 64 * 1024;

void attach(TextFile& f, int fd, FileMode mode) {
  f.fd = fd;
  f.mode = mode;
  f.buffer.resize(kBufferSize);
  f.pos = 0;
  f.len = 0;
  f.physical_end = false;
  f.opened_size = 0;
}

// Attaches a descriptor just opened, with what its open looked at.
void attach_opened(TextFile& f, int fd, FileMode mode, const struct stat& st) {
  attach(f, fd, mode);
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.opened_size = st.st_size;
}

void require_mode(TextFile& f, FileMode mode, const Site& where) {
  if (f.mode != mode) {
    file_fail_with(ERROR_FILE_NOT_OPEN, EBADF, mode == FileMode::Read ? "read" : "write", f.name,
                   "", where);
  }
}

// Writes out what the buffer holds; a short write means a full disk.
void flush(TextFile& f, const Site& where) {
  if (f.len == 0) return;
  std::size_t stored = 0;
  const int e = io_write(f.fd, f.buffer.data(), f.len, &stored);
  f.len = 0;
  if (e != 0) file_fail(e, true, "write", f.name, where);
}

// Makes sure a byte is ready to read unless the file has ended.
bool fill(TextFile& f, const Site& where) {
  if (f.pos < f.len) return true;
  if (f.physical_end) return false;
  std::size_t got = 0;
  if (const int e = io_read(f.fd, f.buffer.data(), f.buffer.size(), &got); e != 0) {
    file_fail(e, false, "read", f.name, where);
  }
  f.pos = 0;
  f.len = got;
  if (got == 0) f.physical_end = true;
  return got > 0;
}

void open_checked(TextFile& f, int flags, FileMode mode, std::string_view purpose,
                  const Site& where) {
  int code = 0;
  int cause = 0;
  struct stat st {};
  const int fd = open_regular(f.name, flags, &code, &cause, &st);
  if (fd < 0) file_fail_with(code, cause, "open", f.name, purpose, where);
  attach_opened(f, fd, mode, st);
}

}  // namespace

TextFile::~TextFile() {
  const OnTheWayOut way_out;
  if (fd >= 0) io_close(fd);
}

void text_bind(TextFile& f, std::string_view name) {
  if (f.fd >= 0) {
    const OnTheWayOut way_out;
    io_close(f.fd);
  }
  f.name.assign(name);
  f.fd = -1;
  f.mode = FileMode::Closed;
}

void text_open_read(TextFile& f, Site where) {
  open_checked(f, O_RDONLY, FileMode::Read, "for reading", where);
}

void text_open_bytes(TextFile& f, std::string_view name, std::string_view bytes) {
  text_bind(f, name);
  attach(f, -1, FileMode::Read);
  f.buffer.assign(bytes.begin(), bytes.end());
  f.len = bytes.size();
  f.physical_end = true;  // the buffer holds the whole file
}

int text_try_open_read(TextFile& f, Site where) {
  int code = 0;
  int cause = 0;
  struct stat st {};
  const int fd = open_to_read(f.name, true, &code, &cause, &st, where);
  if (fd < 0) return code;
  attach_opened(f, fd, FileMode::Read, st);
  return 0;
}

void text_lock(TextFile& f, Site where) {
  if (f.mode == FileMode::Closed) {
    file_fail_with(ERROR_FILE_NOT_OPEN, EBADF, "lock", f.name, "", where);
  }
  if (lock_whole_file(f.fd, f.mode == FileMode::Write) == LockResult::Busy) {
    file_fail_with(ERROR_LOCK_VIOLATION, CAUSE_LOCK_BUSY, "lock", f.name, "", where);
  }
}

void text_open_change(TextFile& f, Site where) {
  open_checked(f, O_RDWR, FileMode::Write, "for appending", where);
  text_lock(f, where);
}

void text_open_rewrite(TextFile& f, Site where) {
  open_checked(f, O_RDWR, FileMode::Write, "for rewriting", where);
  text_lock(f, where);
}

bool text_open_change_at_once(TextFile& f) {
  if (f.mode != FileMode::Write) {
    int code = 0;
    int cause = 0;
    struct stat st {};
    const int fd = open_regular(f.name, O_RDWR, &code, &cause, &st);
    if (fd < 0) return false;
    attach_opened(f, fd, FileMode::Write, st);
  }
  if (try_lock_whole_file(f.fd, true) == LockResult::Busy) {
    text_bind(f, f.name);  // closed: nothing was written, nothing to lose
    return false;
  }
  return true;
}

int text_try_open_ahead(TextFile& f, bool write, int* cause, Site where) {
  if (write) {
    int code = 0;
    struct stat st {};
    const int fd = open_regular(f.name, O_RDWR, &code, cause, &st);
    if (fd >= 0) {
      attach_opened(f, fd, FileMode::Write, st);
      return 0;
    }
    // Answered as the open for reading answers: a file that may only be
    // read is found all the same.
  }
  int code = 0;
  struct stat st {};
  const int fd = open_to_read(f.name, true, &code, cause, &st, where);
  if (fd < 0) return code;
  attach_opened(f, fd, FileMode::Read, st);
  return 0;
}

void text_take(TextFile& to, TextFile& from) {
  text_bind(to, from.name);
  to.fd = from.fd;
  to.mode = from.mode;
  to.buffer = std::move(from.buffer);
  to.pos = from.pos;
  to.len = from.len;
  to.physical_end = from.physical_end;
  to.dev = from.dev;
  to.ino = from.ino;
  to.opened_size = from.opened_size;
  from.fd = -1;
  from.mode = FileMode::Closed;
}

bool text_same_file(const TextFile& a, const TextFile& b, Site) {
  // Each as it was looked at when opened: a file keeps its device and
  // inode while it is open.
  if (a.fd < 0 || b.fd < 0) return false;
  return a.dev == b.dev && a.ino == b.ino;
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

void text_sync(TextFile& f, Site where) {
  require_mode(f, FileMode::Write, where);
  flush(f, where);
  if (const int e = io_sync(f.fd); e != 0) file_fail(e, true, "write", f.name, where);
}

void text_close(TextFile& f, Site where) {
  if (f.mode == FileMode::Closed) {
    file_fail_with(ERROR_FILE_NOT_OPEN, EBADF, "close", f.name, "", where);
  }
  const bool writing = f.mode == FileMode::Write;
  if (writing) flush(f, where);  // on failure the descriptor is closed on the way out
  const int fd = f.fd;
  f.fd = -1;
  f.mode = FileMode::Closed;
  if (fd < 0) return;  // bytes in memory (text_open_bytes)
  if (const int e = io_close(fd); e != 0) file_fail(e, writing, "close", f.name, where);
}
