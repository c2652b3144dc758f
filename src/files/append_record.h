// What a file opened for appending keeps of what this program did to it,
// so that on a failure it can take back its own bytes and nothing else:
// other programs may append to the same file meanwhile. The Ctrl-Z tail
// within the file's last 128 bytes (see end_mark.h) is cut when the first
// new bytes go out, not before, and only if it is still the file's end.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "files/file_failure.h"

struct AppendRecord {
  bool active = false;     // open for appending, and not yet the file's own
  off_t size_seen = 0;     // the size read under the lock at open
  off_t cut_at = -1;       // a Ctrl-Z tail found then, cut when the first bytes go out
  std::string cut_tail;    // the tail's bytes, to put back on a take-back
  off_t cut_made = -1;     // where the file was cut, once it was
  off_t ours_at = -1;      // where the bytes written since the last keep begin (-1: unknown)
  std::string ours;        // those bytes
  bool ours_whole = true;  // false once another program's bytes came between ours
};

// Starts the record of a file just opened for appending and locked: its
// size and its Ctrl-Z tail, read under the lock. A failed read ends the
// program: taken as the file's end, it would put the new text after the
// Ctrl-Z, where a reader of the text never looks.
void append_start(AppendRecord& a, int fd, std::string_view name, const Site& where);

// Before bytes go out: cuts the Ctrl-Z tail found at the start if it is
// still the file's end; otherwise someone has written since, and the new
// text goes after what they wrote.
void append_cut_tail(AppendRecord& a, int fd, std::string_view name, const Site& where);

// Notes the `n` bytes a write has just put at the end of the file; 0, or
// the host error met finding where they landed (they are noted all the
// same, and a take-back then goes by the file's last bytes).
int append_note(AppendRecord& a, int fd, const char* bytes, std::size_t n);

// What the file holds now is its own: a later take-back goes back only to here.
void append_keep(AppendRecord& a);

// Takes back what this program appended, and puts back the Ctrl-Z tail it
// cut, but only while those bytes are still the file's last: text another
// program appended after them is never cut off. Bytes that cannot be taken
// back are kept, and standard error says so. Best effort, on the way out
// of a failure: it never ends the program.
void append_take_back(AppendRecord& a, int fd, std::string_view name);
