#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

[[noreturn]] void fail(int host_errno, bool writing, std::string_view verb, const TextFile& f,
                       const Site& where) {
  file_fail(host_errno, writing, verb, f.name, where);
}

// Writes the bytes at `offset` in one write, as the rest of the file layer
// writes; 0, or the host error. A write that stores fewer bytes than asked
// means a full disk, here as everywhere in the file layer.
int write_at(int fd, std::string_view bytes, off_t offset) {
  if (bytes.empty()) return 0;
  if (::lseek(fd, offset, SEEK_SET) < 0) return errno;
  ssize_t n;
  do {
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  return static_cast<std::size_t>(n) < bytes.size() ? ENOSPC : 0;
}

// The bytes from `offset` to the end; 0, or the host error.
int read_from(int fd, off_t offset, std::string* out) {
  if (::lseek(fd, offset, SEEK_SET) < 0) return errno;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    out->append(buf, static_cast<std::size_t>(n));
  }
}

// Bytes a program that takes no lock appended after the `size` bytes read.
int appended_since(int fd, std::size_t size, std::string* out) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (st.st_size <= static_cast<off_t>(size)) return 0;
  return read_from(fd, static_cast<off_t>(size), out);
}

int sync_file(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

}  // namespace

std::string text_read_all(TextFile& f, Site where) {
  if (f.fd < 0) fail(EBADF, false, "read", f, where);
  std::string bytes;
  const int error = read_from(f.fd, 0, &bytes);
  if (error != 0) fail(error, false, "read", f, where);
  return bytes;
}

void text_rewrite(TextFile& f, std::string_view before, std::string_view after, Site where) {
  if (f.fd < 0 || f.mode != FileMode::Write || after.size() > before.size()) {
    fail(EBADF, true, "write", f, where);
  }
  // The file layer's own take-back is for appends; this change has its own.
  f.appending = false;
  // Writes go where they are aimed, not to the end.
  const int flags = ::fcntl(f.fd, F_GETFL);
  if (flags < 0 || ::fcntl(f.fd, F_SETFL, flags & ~O_APPEND) != 0) {
    fail(errno, true, "write", f, where);
  }

  std::size_t first = 0;
  while (first < before.size() && first < after.size() && before[first] == after[first]) ++first;
  const off_t from = static_cast<off_t>(first);

  // The new bytes go over the old ones: the file is no longer than before,
  // so what lies beyond `before` is untouched until the cut. A program that
  // takes no lock may have appended there meanwhile; its bytes are moved
  // down behind ours before the file is cut.
  std::string others;
  int error = write_at(f.fd, after.substr(first), from);
  if (error == 0) error = appended_since(f.fd, before.size(), &others);
  if (error == 0) error = write_at(f.fd, others, static_cast<off_t>(after.size()));
  if (error == 0 && ::ftruncate(f.fd, static_cast<off_t>(after.size() + others.size())) != 0) {
    error = errno;
  }
  if (error == 0) error = sync_file(f.fd);
  if (error == 0) return;

  // Put the old bytes back, the other program's after them.
  if (write_at(f.fd, before.substr(first), from) == 0 &&
      write_at(f.fd, others, static_cast<off_t>(before.size())) == 0) {
    [[maybe_unused]] const int cut =
        ::ftruncate(f.fd, static_cast<off_t>(before.size() + others.size()));
    sync_file(f.fd);
  }
  fail(error, true, "write", f, where);
}
