#include "files/file_edit.h"

#include <algorithm>
#include <cstdint>

#include "files/disk_io.h"
#include "files/end_mark.h"

namespace {

// The states that are not an append's cut, as write_edit leaves them.
std::optional<std::size_t> written_extent(std::string_view tail, std::string_view before,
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

bool is_end_mark(std::string_view bytes, std::size_t at) {
  return at < bytes.size() && static_cast<std::uint8_t>(bytes[at]) == END_OF_TEXT;
}

// A state cut at `p` by an append: its bytes up to `p` are `tail`'s, a
// Ctrl-Z stands at `p`, within its last 128 bytes.
bool cut_at(std::string_view tail, std::size_t p, std::string_view state) {
  return p < state.size() && is_end_mark(state, p) && p >= append_window_start(state.size()) &&
         tail.substr(0, p) == state.substr(0, p);
}

// The states write_edit leaves, cut at `p` by a program appending as LORD
// does: written up to the first difference from `after`, the rest still
// the old bytes (or the new room), at the length of that instant.
bool cut_state_at(std::string_view tail, std::size_t p, std::string_view before,
                  std::string_view after) {
  if (p > tail.size()) return false;
  const bool grows = after.size() > before.size();
  std::string room(before);
  if (grows) room.resize(after.size(), '\0');
  std::size_t q = 0;
  while (q < p && q < after.size() && tail[q] == after[q]) ++q;
  // Written up to q only; or wholly written (then cut, if it shrank); or not begun.
  std::string partial(after.substr(0, q));
  if (q < room.size()) partial.append(room.substr(q));
  return cut_at(tail, p, partial) || cut_at(tail, p, after) || cut_at(tail, p, before);
}

}  // namespace

std::optional<EditExtent> edit_extent(std::string_view tail, std::string_view before,
                                      std::string_view after) {
  // Of the states that fit, the one that accounts for most of the tail is
  // taken: bytes appended since would have to repeat the edit's own, byte
  // for byte, for a shorter one to fit as well.
  std::optional<EditExtent> found;
  if (const std::optional<std::size_t> e = written_extent(tail, before, after))
    found = EditExtent{*e};
  // A Ctrl-Z can stand where the old or the new bytes hold one.
  const std::size_t longest = std::max(before.size(), after.size());
  for (std::size_t p = longest; p-- > 0 && (!found || p > found->extent);) {
    if ((is_end_mark(before, p) || is_end_mark(after, p)) && cut_state_at(tail, p, before, after)) {
      return EditExtent{p, true};
    }
  }
  return found;
}

std::string cut_for_append(std::string_view bytes) {
  return std::string(bytes.substr(0, append_point(bytes)));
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
