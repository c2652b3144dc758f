#include "files/whole_file.h"

#include <algorithm>

#include "files/disk_io.h"

std::string text_read_all(TextFile& f, Site where) {
  if (f.fd < 0) file_fail(EBADF, false, "read", f.name, where);
  std::string bytes;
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
