// One file's part of a change made in place: its bytes from an offset on,
// as they were read under the file's exclusive lock, and what they become.
// The order in which an edit is written lets a later run tell from the
// file's bytes alone how far a run that was stopped at any instant got
// (see file_journal.h), and which bytes behind them other programs have
// appended since:
//   - an edit that makes the file longer first gives the file its new
//     length (the new room reads as NUL bytes for that instant), then
//     writes the new bytes over, so that whatever is appended after that
//     instant lands behind the edit's bytes, never in them;
//   - one that makes it shorter writes the new bytes over the old, then
//     cuts the file to its new length.
// A kernel may stop a large write at any page when the program is killed:
// every such instant is one of the states edit_extent recognises.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct FileEdit {
  int fd = -1;         // open for reading and writing (not appending), locked exclusively
  std::string name;    // for messages
  off_t at = 0;        // where the bytes change
  std::string before;  // the file's bytes from `at` to its end, as read under the lock
  std::string after;   // what they become

  bool changes() const { return before != after; }
};

// How many of `tail`'s bytes (the file's bytes from the edit's offset to
// its end, as they stand now) an edit from `before` to `after` accounts
// for, whatever instant a run writing it was stopped at: the rest was
// appended by other programs since. A program that appends as LORD does
// first cuts the file at a Ctrl-Z in its last 128 bytes (files/end_mark.h):
// `cut` tells that it did, at `extent`. Nothing when `tail` is none of
// those states: something else has changed the file.
struct EditExtent {
  std::size_t extent = 0;
  bool cut = false;
};
std::optional<EditExtent> edit_extent(std::string_view tail, std::string_view before,
                                      std::string_view after);

// `bytes` as an append by LORD's rule leaves them before its text: cut at
// the first Ctrl-Z of their last 128 bytes.
std::string cut_for_append(std::string_view bytes);

// Writes an edit as described above and waits until the disk holds it.
// 0, or the host error of the step that failed, with *writing telling a
// failed write (or sync, or cut) from a failed read. *moved is set instead
// when the file no longer ends where the edit says it does: a program that
// takes no lock has appended since (the caller states the edit again).
int write_edit(const FileEdit& edit, bool* writing, bool* moved);

// The file's bytes from `at` to its end.
int read_tail(int fd, off_t at, std::string* tail);

// Where `before` and `after` first differ: an edit need hold no more.
std::size_t first_difference(std::string_view before, std::string_view after);
