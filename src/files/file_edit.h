// SPDX-License-Identifier: MIT
// One file's part of a change: its bytes from an offset on, as they were
// read under the file's exclusive lock, and what they become. It is the
// one edit type of a change to LORD's files: the entry rules plan it on
// the bytes they were shown, the change writes it and its journal
// (file_journal.h) keeps it with the file's device and inode, and --diff
// shows it (edits_from). It is written in one of two ways, so that no
// reader, with a lock or without, ever meets a byte that is neither old
// nor new (never a NUL), and a later run can tell from the file's bytes
// alone how far a run stopped at any instant got:
//   - an append: the file is cut at `at` where a Ctrl-Z tail stands there
//     (end_mark.h), then the new bytes go to the file's true end in one
//     write, as O_APPEND appends, so that they land after whatever another
//     program wrote meanwhile, never inside it;
//   - a rewrite: the new bytes are written over the old from `at` in one
//     write (a file that grows grows as they are written), then a file
//     that shrinks is cut to its new length.
// A kernel may stop a large write at any page when the program is killed:
// every such instant is one of the states edit_extent recognises.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_edits.h"

struct FileEdit {
  // The file, once the change has it open for reading and writing and
  // locked exclusively; none while the edit is only planned.
  int fd = -1;
  std::string name;       // for messages
  std::uint64_t dev = 0;  // the file, as a journal names it
  std::uint64_t ino = 0;

  off_t at = 0;        // where the bytes change
  std::string before;  // the file's bytes from `at` to its end, as read under the lock
  std::string after;   // what they become
  // A rewrite decided as edits of `before` (text/byte_edits.h): `after` is
  // what they give, and a journal keeps the edits rather than `after`. A
  // rewrite planned on the bytes seen holds its edits alone until the
  // change states it on the bytes it reads under the lock (state_rewrite).
  ByteEdits edits;
  bool append = false;  // written as an append (above)
  std::string lines;    // an append's text, before a line end is put in front of it
  // A rewrite stated on the bytes read (state_rewrite) whose new bytes are
  // not built yet: `after` is empty, and what it stands for is
  // apply_edits(before, edits). The write makes them in the room of
  // `before` itself for its instant where the edits take out more than
  // they put (file_edit.cpp), so that the file is held once; hold_after
  // builds them wherever they are looked at.
  bool after_pending = false;

  bool changes() const;
};

// Builds the new bytes of a rewrite whose `after` is pending.
void hold_after(FileEdit& edit);

// A rewrite of the file open on `fd` from `at` on, from `before` to `after`.
FileEdit rewrite_edit(int fd, std::string_view name, off_t at, std::string before,
                      std::string after);

// A rewrite planned as `edits` of the file's bytes (positions in the file,
// at least one), from where the first begins.
FileEdit rewrite_edit(ByteEdits edits);
// States a planned rewrite on `bytes`, every byte of the file as read under
// its lock, handed over rather than copied, its new bytes left pending (a
// registry of a million lines is held once where entries are taken out,
// and twice at most, as it was and as it becomes).
void state_rewrite(FileEdit& edit, std::string bytes);

// The append of `lines` to a file of `size` bytes whose last bytes are
// `last` (as many as the append looks at, and the one before them, or all
// of a shorter file): from the first Ctrl-Z of its last 128 bytes, or at
// its end, with CR LF before the lines where the byte before them is not a
// line end (end_mark.h).
FileEdit append_edit(off_t size, std::string_view last, std::string_view lines);
// The same append stated on the file open on `fd`, as it stands now. 0, or
// the host error of a failed look or read.
int state_append(int fd, std::string_view name, std::string_view lines, FileEdit* edit);

// The edit as edits of the file's bytes from `offset` (at most `at`) on:
// what --diff shows of it, and what a dry run foresees.
ByteEdits edits_from(const FileEdit& edit, std::uint64_t offset);

// How many of `tail`'s bytes (the file's bytes from the edit's offset to
// its end, as they stand now) the edit accounts for, whatever instant a
// run writing it was stopped at: the rest was appended by other programs
// since. A program that appends as LORD does first cuts the file at a
// Ctrl-Z in its last 128 bytes (files/end_mark.h): `cut` tells that it
// did, at `extent`. Nothing when `tail` is none of those states: something
// else has changed the file.
struct EditExtent {
  std::size_t extent = 0;
  bool cut = false;
};
std::optional<EditExtent> edit_extent(std::string_view tail, const FileEdit& edit);

// A kernel stops a write that the program's end cuts short only where a
// page of the file begins: at no other byte can a write that grows a file
// have stopped.
inline constexpr off_t kPage = 4096;

// How many leading bytes `a` and `b` have in common.
std::size_t common_prefix(std::string_view a, std::string_view b);

// How many bytes of `after`, written from `at` on, `tail` holds written:
// all of them, or as far as a page of the file begins (where a kernel
// stops a write the program's end cuts short); 0 for none.
std::size_t written_to_a_page(std::string_view tail, std::string_view after, off_t at);

// `bytes` as an append by LORD's rule leaves them before its text: cut at
// the first Ctrl-Z of their last 128 bytes.
std::string cut_for_append(std::string_view bytes);

// How writing an edit went, beside the host error it returns.
struct EditWritten {
  bool writing = false;  // the failure, if any, was met writing (or syncing, or cutting)
  // The file no longer stands as the edit says it does: a program that
  // takes no lock has written to it since (the caller states the edit
  // again). Nothing of the edit was written.
  bool moved = false;
  off_t landed = -1;       // where an append's bytes begin, once written
  std::size_t stored = 0;  // how many of an append's bytes reached the file
};

// Writes an edit as described above and waits until the disk holds it.
// An append looks at the file again right before it writes. 0, or the
// host error of the step that failed.
// A rewrite whose `after` is pending is written from the room of `before`,
// which it holds as it was again on its way out.
int write_edit(FileEdit& edit, EditWritten* written);

// The file's bytes from `at` to its end.
int read_tail(int fd, off_t at, std::string* tail);
