// Small steps on the checked text file that the file layer's tests share.
#pragma once

#include <string_view>

#include <unistd.h>

#include <string>

#include "files/disk.h"
#include "files/disk_io.h"
#include "files/end_mark.h"
#include "files/text_file.h"

// Binds a file to `name` and runs one of the opens on it.
inline void bound(std::string_view name, void (*open)(TextFile&, Site)) {
  TextFile f;
  text_bind(f, name);
  open(f, Site::current());
}

// Opens a file for writing under its exclusive lock, at its end: what the
// file layer's own tests write through.
inline void open_at_end(TextFile& f, Site where = Site::current()) {
  text_open_change(f, where);
  disk().lseek(f.fd, 0, SEEK_END);
}

// Appends one line to a file: open, write, close.
inline void append_line(std::string_view name, std::string_view line) {
  TextFile f;
  text_bind(f, name);
  open_at_end(f);
  text_write_line(f, line);
  text_close(f);
}

// Appends as a node of LORD's does: under the lock, the file first cut at
// the first Ctrl-Z of its last 128 bytes, then the text written at its end.
inline void node_append(std::string_view name, std::string_view text) {
  TextFile f;
  text_bind(f, name);
  text_open_change(f);
  std::string bytes;
  io_read_from(f.fd, 0, &bytes);
  io_truncate(f.fd, static_cast<off_t>(append_point(bytes)));
  disk().lseek(f.fd, 0, SEEK_END);
  text_write(f, text);
  text_close(f);
}
