#include "files/file_exists.h"

#include "files/text_file.h"

bool file_exists(std::string_view name) {
  TextFile f;
  text_bind(f, name);
  if (text_try_open_read(f) != 0) return false;
  text_close(f);
  return true;
}
