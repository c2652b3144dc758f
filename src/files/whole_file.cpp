#include "files/whole_file.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "files/disk_io.h"

namespace {

// A large file read whole goes into memory the kernel may back with large
// pages: a fresh page at a time, the faults cost more than the read.
void advise_large_pages(std::string& room) {
  constexpr std::uintptr_t kLarge = 2 << 20;
  if (room.capacity() < 2 * kLarge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(room.data());
  const std::uintptr_t from = (start + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t to = (start + room.capacity()) & ~(kLarge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

std::string text_read_all(TextFile& f, Site where) {
  if (f.fd < 0) file_fail(EBADF, false, "read", f.name, where);
  // Room for the whole file at once: a string grown piece by piece would
  // hold up to twice the file while it grows.
  off_t size = 0;
  if (const int e = io_size(f.fd, &size); e != 0) file_fail(e, false, "read", f.name, where);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  advise_large_pages(bytes);
  if (const int e = io_read_from(f.fd, 0, &bytes); e != 0) {
    file_fail(e, false, "read", f.name, where);
  }
  return bytes;
}

FileTail text_read_tail(TextFile& f, std::size_t at_most, Site where) {
  if (f.fd < 0) file_fail(EBADF, false, "read", f.name, where);
  off_t size = 0;
  if (const int e = io_size(f.fd, &size); e != 0) file_fail(e, false, "read", f.name, where);
  FileTail tail;
  tail.size = static_cast<std::uint64_t>(size);
  const std::size_t n = std::min<std::uint64_t>(tail.size, at_most);
  if (const int e = io_read_at(f.fd, size - static_cast<off_t>(n), n, &tail.bytes); e != 0) {
    file_fail(e, false, "read", f.name, where);
  }
  return tail;
}

void text_rewrite(TextFile& f, std::string_view before, std::string_view after, Site where) {
  if (f.fd < 0 || f.mode != FileMode::Write) {
    file_fail(EBADF, true, "write", f.name, where);
  }
  text_change_in_place(f, where);
  const int fd = f.fd;

  std::size_t first = 0;
  while (first < before.size() && first < after.size() && before[first] == after[first]) ++first;
  const off_t from = static_cast<off_t>(first);

  // The new bytes go over the old ones: the file is no longer than before,
  // so what lies beyond `before` is untouched until the cut. A program that
  // takes no lock may have appended there meanwhile; its bytes are moved
  // down behind ours before the file is cut.
  std::string others;
  off_t size = 0;
  bool reading = false;  // the step that failed read the file rather than wrote it
  auto read_others = [&] {
    reading = true;
    int e = io_size(fd, &size);
    if (e == 0 && size > static_cast<off_t>(before.size())) {
      e = io_read_from(fd, static_cast<off_t>(before.size()), &others);
    }
    return e;
  };
  // New bytes that reach past the old end are written once what lies there
  // is read; otherwise after the write, so that the window is the shortest.
  const bool longer = after.size() > before.size();
  int error = longer ? read_others() : 0;
  if (error == 0) {
    reading = false;
    error = io_write_at(fd, from, after.substr(first));
  }
  if (error == 0 && !longer) error = read_others();
  if (error == 0) {
    reading = false;
    error = io_write_at(fd, static_cast<off_t>(after.size()), others);
  }
  if (error == 0) error = io_truncate(fd, static_cast<off_t>(after.size() + others.size()));
  if (error == 0) error = io_sync(fd);
  if (error == 0) return;

  {
    // Put the old bytes back, the other program's after them.
    const OnTheWayOut way_out;
    if (io_write_at(fd, from, before.substr(first)) == 0 &&
        io_write_at(fd, static_cast<off_t>(before.size()), others) == 0 &&
        io_truncate(fd, static_cast<off_t>(before.size() + others.size())) == 0) {
      io_sync(fd);
    }
  }
  file_fail(error, !reading, reading ? "read" : "write", f.name, where);
}
