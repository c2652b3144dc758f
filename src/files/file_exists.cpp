// SPDX-License-Identifier: MIT
#include "files/file_exists.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "files/checked_directory.h"
#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/dos_path.h"
#include "files/file_failure.h"
#include "files/file_names.h"
#include "files/safe_path.h"
#include "files/text_file.h"

namespace {

// The one place where a code and cause become a FileAnswer. With code 0 the cause is dropped and
// the reason stays empty, so a success never carries a leftover cause.
FileAnswer answer(int code, int cause) {
  FileAnswer a;
  a.code = code;
  a.cause = code != 0 ? cause : 0;
  if (code != 0) a.reason = file_failure_reason(code, cause);
  return a;
}

// The read probe: the file opened for reading and closed again.
FileAnswer probe(std::string_view name, UnsafeProbe unsafe) {
  int code = 0;
  int cause = 0;
  const int fd = open_to_read(name, unsafe == UnsafeProbe::Ends, &code, &cause);
  if (fd < 0) return answer(code, cause);
  // A failed open is an answer, but a failed close ends the program, even for callers that only
  // wanted true or false.
  if (const int e = io_close(fd); e != 0) file_fail(e, false, "close", name, Site::current());
  return {};
}

}  // namespace

// Keeps only whether the probe succeeded; callers that need the reason use file_looked_for or
// file_readable.
bool file_exists(std::string_view name, UnsafeProbe unsafe) {
  return probe(name, unsafe).ok();
}

bool FileAnswer::missing() const {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

FileAnswer file_looked_for(std::string_view name) {
  return probe(name, UnsafeProbe::AnswersNotFound);
}

FileAnswer file_readable(std::string_view name) {
  return probe(name, UnsafeProbe::Ends);
}

FileAnswer file_open_ahead(std::string_view name, bool write, TextFile& f) {
  text_bind(f, name);
  int cause = 0;
  const int code = text_try_open_ahead(f, write, &cause);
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

// When the open fails, neither `*file` nor `*directory` is written, so callers must check ok()
// before they read them.
FileAnswer file_owners(std::string_view name, uid_t* file, uid_t* directory) {
  int code = 0;
  int cause = 0;
  const int fd = open_to_read(name, true, &code, &cause);
  if (fd < 0) return answer(code, cause);
  struct stat st;
  // The result is held until the descriptor is closed, so a failed close is reported ahead of a
  // failed look. `st` is used again for the directory, which is why the file's owner is copied out
  // first.
  const int e = io_stat(fd, &st);
  if (const int c = io_close(fd); c != 0) file_fail(c, false, "close", name, Site::current());
  if (e != 0) file_fail(e, false, "look at", name, Site::current());
  *file = st.st_uid;
  const CheckedDirectory dir(name);
  if (const int d = io_stat(dir.fd(), &st); d != 0) {
    file_fail(d, false, "look at the directory of", name, Site::current());
  }
  *directory = st.st_uid;
  return {};
}

FileAnswer drive_opened(char letter) {
  SafeOpen failed;
  if (drive_directory(letter, &failed)) return {};
  FileAnswer a;
  a.cause = failed.error;
  // A negative error is one of the CAUSE_ numbers, not an errno, so it skips dos_error_code:
  // CAUSE_UNSAFE_PATH (-4) becomes ERROR_ACCESS_DENIED, and its reason still comes from the cause.
  a.code = failed.error < 0 ? ERROR_ACCESS_DENIED : dos_error_code(failed.error, false);
  // Worded here because the thing looked for is itself a directory: file_failure_reason would call
  // ERROR_FILE_NOT_FOUND "no such file".
  a.reason = failed.error == ENOTDIR  ? "not a directory"
             : failed.error == ENOENT ? "no such directory"
                                      : file_failure_reason(a.code, failed.error);
  return a;
}
