// SPDX-License-Identifier: MIT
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
  // Room for the whole file at once, as long as it was when opened: a
  // string grown piece by piece would hold up to twice the file while it
  // grows. The read goes on to the file's true end all the same.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(f.opened_size));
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
