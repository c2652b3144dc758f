/*
 * Answers whether a file or directory can be used by trying it, and turns a failure's code and
 * cause into an answer with a reason. The tries that open a file close it again, so an answer
 * holds only for that moment.
 */
#include "rules/file_exists.h"

#include "files/dos_error.h"
#include "files/file_names.h"
#include "files/text_file.h"

namespace {

FileAnswer answer(int code, int cause) {
  FileAnswer a;
  a.code = code;
  // Success leaves the reason as it was built.
  if (code != 0) a.reason = file_failure_reason(code, cause);
  return a;
}

}  // namespace

bool file_exists(std::string_view name) {
  TextFile f;
  text_bind(f, name);
  // A file that is there but cannot be opened for reading also counts as not existing.
  if (text_try_open_read(f) != 0) return false;
  text_close(f);
  return true;
}

bool FileAnswer::missing() const {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

FileAnswer file_readable(std::string_view name) {
  TextFile f;
  text_bind(f, name);
  int cause = 0;
  const int code = text_try_open_read(f, &cause);
  if (code == 0) text_close(f);
  return answer(code, cause);
}

FileAnswer file_writable(std::string_view name) {
  int cause = 0;
  const int code = file_check_writable(name, &cause);
  return answer(code, cause);
}

FileAnswer directory_writable(std::string_view name) {
  int cause = 0;
  const int code = file_check_directory_writable(name, &cause);
  return answer(code, cause);
}
