// SPDX-License-Identifier: MIT
#include "files/dos_error.h"

#include <cerrno>

// Sorts host errors into DOS numbers by a plain switch; ENOENT here means the file itself, so
// walk_error_code answers 3 for a missing directory before asking.
int dos_error_code(int host_errno, bool writing) {
  switch (host_errno) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EROFS:
      return ERROR_WRITE_PROTECTED;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return ERROR_DRIVE_NOT_READY;
    case EIO:
      return writing ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
    // Whatever is not listed ends as 162, even 0, so success must be ruled out before the call.
    default:
      return ERROR_GENERAL_FAILURE;
  }
}
