// SPDX-License-Identifier: MIT
#include "files/file_failure.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "files/dos_error.h"
#include "process/runtime_error.h"
#include "text/ascii_case.h"

namespace {

std::string reason(int code, int cause) {
  // The CAUSE_ numbers come first because they say more than the code they travel with. They are
  // negative, so they cannot collide with an errno, and they return before strerror could be
  // handed one.
  switch (cause) {
    case CAUSE_NOT_REGULAR:
      return "not a regular file";
    case CAUSE_NUL_IN_NAME:
      return "the name holds a NUL byte";
    case CAUSE_LOCK_BUSY:
      return "another program holds its lock";
    case CAUSE_UNSAFE_PATH:
      return "unsafe path: a link or a second name in a directory of another user leads to a "
             "file that user does not own";
    case CAUSE_UNMAPPED_DRIVE:
      return "its drive is not mapped to a directory (--drive)";
    default:
      break;
  }
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return "no such file";
    case ERROR_PATH_NOT_FOUND:
      // The cause refines the code: with ENOTDIR, for example, the host's own text is used instead
      // of "no such directory".
      return cause == ENOENT ? "no such directory" : std::strerror(cause);
    case ERROR_TOO_MANY_OPEN_FILES:
      return "too many open files";
    case ERROR_ACCESS_DENIED:
      return cause == EISDIR ? "is a directory" : "access denied";
    case ERROR_DISK_FULL:
      return "disk full";
    case ERROR_WRITE_PROTECTED:
      return "read-only file system";
    default:
      return std::strerror(cause);
  }
}

}  // namespace

std::string file_failure_reason(int code, int cause) {
  std::string r = reason(code, cause);
  // The reason is set after a colon, so the capital that strerror's text starts with is lowered:
  // "Input/output error" becomes "input/output error".
  if (!r.empty()) r[0] = ascii_lower(r[0]);
  return r;
}

void file_fail_with(int code, int cause, std::string_view verb, std::string_view name,
                    std::string_view purpose, const Site& where) {
  std::string detail = "cannot ";
  detail.append(verb).append(" ").append(name);
  // The purpose brings its own leading space, so an empty one leaves no gap before the colon.
  if (!purpose.empty()) detail.append(" ").append(purpose);
  detail.append(": ").append(file_failure_reason(code, cause));
  runtime_error_on(code, name, detail, where);
}

void file_fail(int host_errno, bool writing, std::string_view verb, std::string_view name,
               Site where) {
  // `writing` affects only the choice of runtime error number. The errno is passed on unchanged
  // beside it, so the reason can be more exact than the number.
  file_fail_with(dos_error_code(host_errno, writing), host_errno, verb, name, "", where);
}
