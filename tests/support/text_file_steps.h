// Small steps on the checked text file that the file layer's tests share.
#pragma once

#include <string_view>

#include "files/text_file.h"

// Binds a file to `name` and runs one of the opens on it.
inline void bound(std::string_view name, void (*open)(TextFile&, Site)) {
  TextFile f;
  text_bind(f, name);
  open(f, Site::current());
}

// Appends one line to a file, as an install does: open, write, close.
inline void append_line(std::string_view name, std::string_view line) {
  TextFile f;
  text_bind(f, name);
  text_open_append(f);
  text_write_line(f, line);
  text_close(f);
}
