/*
 * Keeps an undo record for a file opened for appending: where a tail was cut off and which bytes
 * were added since. append_start fills it, append_cut_tail belongs before the first write and
 * append_note after each one; append_keep then moves the point of return forward, or
 * append_take_back goes back to it. Both functions that shorten the file first compare its real
 * last bytes with the remembered ones, so a mismatch leaves it as it is.
 */
#include "files/append_record.h"

#include <cstring>

#include "files/disk_io.h"
#include "files/end_mark.h"
#include "process/runtime_error.h"

namespace {

// Whether the file's last bytes are `bytes`, beginning at `at`; 0 or the
// host error that kept it from being told.
int ends_with(int fd, off_t at, const std::string& bytes, bool* answer) {
  *answer = false;
  off_t size;
  if (const int e = io_size(fd, &size); e != 0) return e;
  // The size must match exactly, so bytes added after ours give false without a read. Empty
  // `bytes` match when the file ends at `at`, which is how a cut with nothing written after it is
  // recognised.
  if (at < 0 || size != at + static_cast<off_t>(bytes.size())) return 0;
  std::string there;
  if (const int e = io_read_at(fd, at, bytes.size(), &there); e != 0) return e;
  *answer = there == bytes;
  return 0;
}

}  // namespace

void append_start(AppendRecord& a, int fd, std::string_view name, const Site& where) {
  a = AppendRecord{};
  off_t size;
  if (const int e = io_size(fd, &size); e != 0) file_fail(e, false, "open", name, where);
  a.active = true;
  a.size_seen = size;
  if (size == 0) return;
  const auto start = static_cast<off_t>(append_window_start(static_cast<std::size_t>(size)));
  std::string tail;
  const int e = io_read_at(fd, start, static_cast<std::size_t>(size - start), &tail);
  if (e != 0) file_fail(e, false, "read", name, where);
  const auto z = append_cut_in_tail(tail);
  // A file cut shorter meanwhile, by a program that takes no lock, is
  // taken as it now is: the tail goes unnoticed and nothing is cut.
  if (z != std::string::npos && tail.size() == static_cast<std::size_t>(size - start)) {
    a.cut_at = start + static_cast<off_t>(z);
    a.cut_tail = tail.substr(z);
  }
}

void append_cut_tail(AppendRecord& a, int fd, std::string_view name, const Site& where) {
  if (!a.active || a.cut_at < 0) return;
  const off_t at = a.cut_at;
  // Cleared before the check, so the tail is considered only once; append_keep also reads a value
  // still set here as nothing having gone out.
  a.cut_at = -1;
  bool still_there = false;
  if (a.size_seen == at + static_cast<off_t>(a.cut_tail.size())) {
    if (const int e = ends_with(fd, at, a.cut_tail, &still_there); e != 0) {
      file_fail(e, false, "read", name, where);
    }
  }
  if (!still_there) {
    a.cut_tail.clear();
    return;
  }
  if (const int e = io_truncate(fd, at); e != 0) file_fail(e, true, "write", name, where);
  a.cut_made = at;
  a.ours_at = at;
}

int append_note(AppendRecord& a, int fd, const char* bytes, std::size_t n) {
  if (!a.active) return 0;
  const bool first = a.ours.empty();
  a.ours.append(bytes, n);
  off_t end;
  if (const int e = io_position(fd, &end); e != 0) return e;
  const off_t start = end - static_cast<off_t>(n);
  // After a cut at 100, a first write of 5 bytes ends at 105 and starts at 100, as expected. A
  // next one of 3 ends at 108, and its start, 105, must equal 100 + (8 - 3).
  if (first && (a.ours_at < 0 || a.ours_at == start)) {
    a.ours_at = start;
  } else if (a.ours_at < 0 || start != a.ours_at + static_cast<off_t>(a.ours.size() - n)) {
    a.ours_whole = false;  // someone appended between two of our writes
  }
  return 0;
}

void append_keep(AppendRecord& a) {
  if (!a.active || a.cut_at >= 0) return;  // nothing written out yet
  a.ours_at = -1;
  a.ours.clear();
  a.ours_whole = true;
  a.cut_made = -1;
  a.cut_tail.clear();
}

void append_take_back(AppendRecord& a, int fd, std::string_view name) {
  const OnTheWayOut way_out;
  if (fd < 0 || !a.active) return;
  // Cleared first, so a second call does nothing.
  a.active = false;
  if (a.cut_made < 0 && a.ours.empty()) return;  // the file is as it was found
  int error = 0;
  off_t size = -1;
  bool ours_last = false;
  if (a.ours_whole) error = io_size(fd, &size);
  // With 8 bytes of ours in a file of 108 this gives 100. When the size was not read it stays -1,
  // and the test below skips the comparison.
  const off_t at = size - static_cast<off_t>(a.ours.size());
  if (error == 0 && size >= 0 && (a.ours_at < 0 || a.ours_at == at)) {
    error = ends_with(fd, at, a.ours, &ours_last);
  }
  if (ours_last) {
    // The tail goes back only if the file now ends exactly where it was cut.
    if (io_truncate(fd, at) == 0 && a.cut_made >= 0 && at == a.cut_made) {
      std::size_t stored;
      io_write(fd, a.cut_tail.data(), a.cut_tail.size(), &stored);
    }
    return;
  }
  if (a.ours.empty()) return;
  std::string note = "kept the " + std::to_string(a.ours.size()) + " bytes this run added to ";
  note.append(name);
  if (error != 0) {
    note.append(": cannot read it back: ").append(std::strerror(error));
  } else {
    note.append(": another program has written to it since");
  }
  runtime_note(note);
}
