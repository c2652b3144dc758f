// SPDX-License-Identifier: MIT
// Small steps on the checked text file that the file layer's tests share.
#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

#include "files/disk.h"
#include "files/disk_io.h"
#include "files/end_mark.h"
#include "files/file_edit.h"
#include "files/file_journal.h"
#include "files/text_file.h"

// Binds a file to `name` and runs one of the opens on it.
inline void bound(std::string_view name, void (*open)(TextFile&, Site)) {
  TextFile f;
  text_bind(f, name);
  open(f, Site::current());
}

// Opens a file for writing under its exclusive lock, at its end, cut at
// the first Ctrl-Z of its last 128 bytes: what a node of LORD's does
// before it writes.
inline void open_at_end(TextFile& f, Site where = Site::current()) {
  text_open_change(f, where);
  std::string bytes;
  if (const int e = io_read_from(f.fd, 0, &bytes); e != 0) file_fail(e, false, "read", f.name);
  if (const int e = io_truncate(f.fd, static_cast<off_t>(append_point(bytes))); e != 0) {
    file_fail(e, true, "write", f.name);
  }
  disk().lseek(f.fd, 0, SEEK_END);
}

// Appends one line (and its CR LF) to a file as a change to LORD's files
// appends: under its lock, at its true end, journaled beside it.
inline void append_line(std::string_view name, std::string_view line) {
  TextFile f;
  text_bind(f, name);
  text_open_change(f);
  FileEdit edit;
  if (const int e = state_append(f.fd, f.name, std::string(line) + "\r\n", &edit); e != 0) {
    file_fail(e, false, "read", f.name);
  }
  const JournalPlace place(name, "APPEND.JNL", "APPEND.$$$");
  journaled_change(place, {edit});
  text_close(f);
}

// Appends as a node of LORD's does: under the lock, the file first cut at
// the first Ctrl-Z of its last 128 bytes, then the text written at its end.
inline void node_append(std::string_view name, std::string_view text) {
  TextFile f;
  text_bind(f, name);
  open_at_end(f);
  text_write(f, text);
  text_close(f);
}
