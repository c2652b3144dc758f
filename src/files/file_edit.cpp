#include "files/file_edit.h"

#include "files/disk_io.h"

std::optional<std::size_t> edit_extent(std::string_view tail, std::string_view before,
                                       std::string_view after) {
  // How far the new bytes stand written; bytes beyond may match by chance,
  // and then read the same whichever way they are taken.
  std::size_t k = 0;
  while (k < after.size() && k < tail.size() && tail[k] == after[k]) ++k;
  if (after.size() > before.size()) {
    // Grown to the new length, then written over: what is not yet written
    // is still the old bytes, then the NUL bytes of the new room.
    if (tail.size() >= after.size()) {
      bool grown = true;
      for (std::size_t j = k; j < after.size() && grown; ++j) {
        grown = tail[j] == (j < before.size() ? before[j] : '\0');
      }
      if (grown) return after.size();
    }
    if (tail.substr(0, before.size()) == before) return before.size();  // not yet begun
    return std::nullopt;
  }
  // Written over, not yet cut: the old bytes after the new ones are there.
  if (tail.size() >= before.size() && tail.substr(k, before.size() - k) == before.substr(k)) {
    return before.size();
  }
  if (k == after.size()) return after.size();  // cut
  return std::nullopt;
}

int write_edit(const FileEdit& edit, bool* writing, bool* moved) {
  *moved = false;
  *writing = false;
  const off_t old_end = edit.at + static_cast<off_t>(edit.before.size());
  const off_t new_end = edit.at + static_cast<off_t>(edit.after.size());
  off_t size = 0;
  if (const int e = io_size(edit.fd, &size); e != 0) return e;
  if (size != old_end) {
    *moved = true;
    return 0;
  }
  *writing = true;
  if (new_end > old_end) {
    if (const int e = io_truncate(edit.fd, new_end); e != 0) return e;
  }
  if (const int e = io_write_at(edit.fd, edit.at, edit.after); e != 0) return e;
  if (new_end < old_end) {
    // The cut is made only while nothing has been appended behind the old
    // bytes: it never takes another program's bytes with it.
    *writing = false;
    if (const int e = io_size(edit.fd, &size); e != 0) return e;
    if (size != old_end) {
      *moved = true;
      return 0;
    }
    *writing = true;
    if (const int e = io_truncate(edit.fd, new_end); e != 0) return e;
  }
  return io_sync(edit.fd);
}

int read_tail(int fd, off_t at, std::string* tail) {
  tail->clear();
  return io_read_from(fd, at, tail);
}

std::size_t first_difference(std::string_view before, std::string_view after) {
  std::size_t i = 0;
  while (i < before.size() && i < after.size() && before[i] == after[i]) ++i;
  return i;
}
