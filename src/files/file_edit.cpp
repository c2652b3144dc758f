// SPDX-License-Identifier: MIT
#include "files/file_edit.h"

#include <algorithm>
#include <cstdint>

#include "files/disk_io.h"
#include "files/end_mark.h"

std::size_t common_prefix(std::string_view a, std::string_view b) {
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  return k;
}

namespace {

// The longest part of `after`, written from `at` on, that `tail` can hold
// written: all of it, or up to a page's start. `k` bytes of it match.
std::size_t written_to_a_page(std::size_t k, std::size_t size, off_t at) {
  if (k >= size) return size;
  const off_t end = at + static_cast<off_t>(k);
  const off_t page = end - end % kPage;
  return page <= at ? 0 : static_cast<std::size_t>(page - at);
}

// The states of an append: not begun (the Ctrl-Z tail still there), or
// cut and written up to a page or wholly. Whatever stands after the
// written part was appended since.
std::size_t appended_extent(std::string_view tail, const FileEdit& e) {
  if (!e.before.empty() && tail.substr(0, e.before.size()) == e.before) return e.before.size();
  return written_to_a_page(common_prefix(tail, e.after), e.after.size(), e.at);
}

// The states of a rewrite that are not an append's cut.
std::optional<std::size_t> written_extent(std::string_view tail, std::string_view before,
                                          std::string_view after, off_t at) {
  // How far the new bytes stand written; bytes beyond may match by chance,
  // and then read the same whichever way they are taken.
  const std::size_t k = common_prefix(tail, after);
  // Not begun, or written over up to k: the old bytes after the new ones
  // are there (for a file that shrinks, not yet cut).
  if (k <= before.size() && tail.size() >= before.size() &&
      tail.substr(k, before.size() - k) == before.substr(k)) {
    return before.size();
  }
  // A file that grows as it is written: written past its old end, up to a
  // page or wholly.
  if (after.size() > before.size() && k > before.size()) {
    const std::size_t written = written_to_a_page(k, after.size(), at);
    if (written >= before.size()) return written;
  }
  if (k == after.size()) return after.size();  // written, and cut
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

// The states a rewrite leaves, cut at `p` by a program appending as LORD
// does: written up to the first difference from `after`, the rest still
// the old bytes, at the length of that instant.
bool cut_state_at(std::string_view tail, std::size_t p, std::string_view before,
                  std::string_view after) {
  if (p > tail.size()) return false;
  std::size_t q = 0;
  while (q < p && q < after.size() && tail[q] == after[q]) ++q;
  // Written up to q only; or wholly written (then cut, if it shrank); or not begun.
  std::string partial(after.substr(0, q));
  if (q < before.size()) partial.append(before.substr(q));
  return cut_at(tail, p, partial) || cut_at(tail, p, after) || cut_at(tail, p, before);
}

}  // namespace

FileEdit rewrite_edit(int fd, std::string_view name, off_t at, std::string before,
                      std::string after) {
  FileEdit e;
  e.fd = fd;
  e.name = std::string(name);
  e.at = at;
  e.before = std::move(before);
  e.after = std::move(after);
  return e;
}

FileEdit rewrite_edit(ByteEdits edits) {
  FileEdit e;
  const std::size_t from = edits.front().from;
  e.at = static_cast<off_t>(from);
  for (ByteEdit& b : edits) {
    b.from -= from;
    b.to -= from;
  }
  e.edits = std::move(edits);
  return e;
}

void state_rewrite(FileEdit& edit, std::string bytes) {
  bytes.erase(0, static_cast<std::size_t>(edit.at));
  edit.before = std::move(bytes);
  edit.after.clear();
  edit.after_pending = true;
}

bool FileEdit::changes() const {
  if (!after_pending) return before != after;
  if (edited_size(before, edits) != before.size()) return true;
  // As long as before: compared piece by piece where the result has each.
  std::size_t kept = 0;
  std::size_t at = 0;
  const std::string_view old(before);
  auto differs = [&](std::string_view piece) {
    const bool d = old.substr(at, piece.size()) != piece;
    at += piece.size();
    return d;
  };
  for (const ByteEdit& e : edits) {
    if (differs(old.substr(kept, e.from - kept)) || differs(e.put)) return true;
    kept = e.to;
  }
  return differs(old.substr(kept));
}

void hold_after(FileEdit& edit) {
  if (!edit.after_pending) return;
  edit.after = apply_edits(edit.before, edit.edits);
  edit.after_pending = false;
}

FileEdit append_edit(off_t size, std::string_view last, std::string_view lines) {
  const std::size_t window = std::min(last.size(), APPEND_WINDOW + 1);
  const std::string_view tail = last.substr(last.size() - window);
  const off_t from = size - static_cast<off_t>(window);
  const std::size_t point = append_point(tail);
  FileEdit edit;
  edit.at = from + static_cast<off_t>(point);
  edit.before = std::string(tail.substr(point));
  edit.after = appended_bytes(tail.substr(0, point), lines);
  edit.append = true;
  edit.lines = std::string(lines);
  return edit;
}

int state_append(int fd, std::string_view name, std::string_view lines, FileEdit* edit) {
  off_t size = 0;
  if (const int e = io_size(fd, &size); e != 0) return e;
  // The window, and the byte before it, which tells whether the last line
  // has its end.
  const off_t from = std::max<off_t>(0, size - static_cast<off_t>(APPEND_WINDOW) - 1);
  // As far as the length just looked at: bytes appended since are met at
  // the write, which lands behind them, or, behind a Ctrl-Z tail, by the
  // cut's look at the length.
  std::string tail;
  if (const int e = io_read_at(fd, from, static_cast<std::size_t>(size - from), &tail); e != 0) {
    return e;
  }
  *edit = append_edit(from + static_cast<off_t>(tail.size()), tail, lines);
  edit->fd = fd;
  edit->name = std::string(name);
  return 0;
}

ByteEdits edits_from(const FileEdit& edit, std::uint64_t offset) {
  const std::size_t at = static_cast<std::size_t>(static_cast<std::uint64_t>(edit.at) - offset);
  ByteEdits edits =
      edit.edits.empty() ? ByteEdits{{0, edit.before.size(), edit.after}} : edit.edits;
  for (ByteEdit& e : edits) {
    e.from += at;
    e.to += at;
  }
  return edits;
}

std::optional<EditExtent> edit_extent(std::string_view tail, const FileEdit& edit) {
  if (edit.append) return EditExtent{appended_extent(tail, edit)};
  // Of the states that fit, the one that accounts for most of the tail is
  // taken: bytes appended since would have to repeat the edit's own, byte
  // for byte, for a shorter one to fit as well.
  std::optional<EditExtent> found;
  if (const std::optional<std::size_t> e = written_extent(tail, edit.before, edit.after, edit.at))
    found = EditExtent{*e};
  // A Ctrl-Z can stand where the old or the new bytes hold one.
  const std::size_t longest = std::max(edit.before.size(), edit.after.size());
  for (std::size_t p = longest; p-- > 0 && (!found || p > found->extent);) {
    if ((is_end_mark(edit.before, p) || is_end_mark(edit.after, p)) &&
        cut_state_at(tail, p, edit.before, edit.after)) {
      return EditExtent{p, true};
    }
  }
  return found;
}

std::size_t written_to_a_page(std::string_view tail, std::string_view after, off_t at) {
  return written_to_a_page(common_prefix(tail, after), after.size(), at);
}

std::string cut_for_append(std::string_view bytes) {
  return std::string(bytes.substr(0, append_point(bytes)));
}

namespace {

// Cuts the file at the Ctrl-Z tail of an append, never making it longer:
// a file another program shrank or appended to since the look is not cut
// (w->moved), and
// one it shrank in the instant between that look and the cut, which the
// cut then made longer (the kernel fills the room with NUL bytes), is cut
// back to where that program's bytes end. 0, or the host error.
int cut_tail(const FileEdit& edit, EditWritten* w) {
  const off_t from = std::max<off_t>(0, edit.at - static_cast<off_t>(APPEND_WINDOW) - 1);
  const std::size_t window = static_cast<std::size_t>(edit.at - from);
  std::string seen;
  if (const int e = io_read_at(edit.fd, from, window, &seen); e != 0) return e;
  off_t size = 0;
  if (const int e = io_size(edit.fd, &size); e != 0) return e;
  if (seen.size() < window || size != edit.at + static_cast<off_t>(edit.before.size())) {
    w->moved = true;
    return 0;
  }
  w->writing = true;
  if (const int e = io_truncate(edit.fd, edit.at); e != 0) return e;
  std::string now;
  w->writing = false;
  if (const int e = io_read_at(edit.fd, from, window, &now); e != 0) return e;
  if (now == seen) return 0;
  // Changed under the cut: where it now ends in NUL bytes the cut made it
  // longer, and it is cut back to the other program's end.
  std::size_t end = now.size();
  while (end > 0 && now[end - 1] == '\0') --end;
  w->moved = true;
  if (end == now.size()) return 0;
  w->writing = true;
  if (const int e = io_truncate(edit.fd, from + static_cast<off_t>(end)); e != 0) return e;
  w->writing = false;
  return 0;
}

int write_append(const FileEdit& edit, EditWritten* w) {
  // Looked at again right before the write: a program that takes no lock
  // may have written since the edit was stated.
  FileEdit now;
  if (const int e = state_append(edit.fd, edit.name, edit.lines, &now); e != 0) return e;
  if (now.at != edit.at || now.before != edit.before || now.after != edit.after) {
    w->moved = true;
    return 0;
  }
  if (!edit.before.empty()) {
    // The Ctrl-Z tail is cut: the file shrinks, and a reader meets the old
    // bytes without their tail for that instant, never a byte of no one's.
    if (const int e = cut_tail(edit, w); e != 0 || w->moved) return e;
  }
  w->writing = true;
  const int e = io_append(edit.fd, edit.after, &w->stored);
  if (w->stored > 0) {
    // Where the bytes landed: a failed look there is a read's failure.
    off_t end = 0;
    if (const int seek = io_offset(edit.fd, &end); seek != 0) {
      w->writing = false;
      return seek;
    }
    w->landed = end - static_cast<off_t>(w->stored);
  }
  if (e != 0) return e;
  return io_sync(edit.fd);
}

// Whether the file's bytes from `at` to its true end are `expected`, read
// and compared a piece at a time: a rewrite of a registry of a million
// lines holds it twice (as it was and as it becomes), and the look before
// the write adds no third copy. 0, or the host error of a failed read.
int tail_is(int fd, off_t at, std::string_view expected, bool* same) {
  constexpr std::size_t kPiece = 64 * 1024;
  *same = false;
  std::string piece;
  for (std::size_t done = 0;; done += piece.size()) {
    if (const int e = io_read_at(fd, at + static_cast<off_t>(done), kPiece, &piece); e != 0) {
      return e;
    }
    if (expected.substr(done, piece.size()) != piece) return 0;  // other bytes, or more
    if (piece.size() < kPiece) {
      *same = done + piece.size() == expected.size();
      return 0;
    }
  }
}

// Writes the new bytes of `edit` over the old from its offset: its
// `after`, or, pending, made in the room of `before` for the instant of
// the write where the edits let them be, put back however the write ends.
int write_new_bytes(FileEdit& edit) {
  if (edit.after_pending && EditsInPlace::fits(edit.edits)) {
    const EditsInPlace made(edit.before, edit.edits);
    return io_write_at(edit.fd, edit.at, made.result());
  }
  hold_after(edit);
  return io_write_at(edit.fd, edit.at, edit.after);
}

int write_rewrite(FileEdit& edit, EditWritten* w) {
  const off_t old_end = edit.at + static_cast<off_t>(edit.before.size());
  const std::size_t after_size =
      edit.after_pending ? edited_size(edit.before, edit.edits) : edit.after.size();
  const off_t new_end = edit.at + static_cast<off_t>(after_size);
  off_t size = 0;
  if (const int e = io_size(edit.fd, &size); e != 0) return e;
  if (size != old_end) {
    w->moved = true;
    return 0;
  }
  // Looked at again right before the write, as an append is: a program
  // that takes no lock may have rewritten the bytes the edit was decided
  // on, and they are never written over.
  bool same = false;
  if (const int e = tail_is(edit.fd, edit.at, edit.before, &same); e != 0) return e;
  if (!same) {
    w->moved = true;
    return 0;
  }
  w->writing = true;
  if (const int e = write_new_bytes(edit); e != 0) return e;
  if (new_end < old_end) {
    // The cut is made only while nothing has been appended behind the old
    // bytes: it never takes another program's bytes with it.
    w->writing = false;
    if (const int e = io_size(edit.fd, &size); e != 0) return e;
    if (size != old_end) {
      w->moved = true;
      return 0;
    }
    w->writing = true;
    if (const int e = io_truncate(edit.fd, new_end); e != 0) return e;
  }
  return io_sync(edit.fd);
}

}  // namespace

int write_edit(FileEdit& edit, EditWritten* written) {
  *written = EditWritten{};
  return edit.append ? write_append(edit, written) : write_rewrite(edit, written);
}

int read_tail(int fd, off_t at, std::string* tail) {
  tail->clear();
  return io_read_from(fd, at, tail);
}
