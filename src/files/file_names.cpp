// SPDX-License-Identifier: MIT
#include "files/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/dos_path.h"
#include "files/file_lock.h"
#include "files/safe_path.h"

namespace {

// The host name behind a DOS name; a name that cannot be used ends the program.
std::string host_path(std::string_view name, std::string_view verb, const Site& where) {
  const HostName h = resolve_dos_name(name);
  if (h.dos_error != 0) file_fail_with(h.dos_error, h.cause, verb, name, "", where);
  return h.path;
}

// Opens a directory, only ever to be read (synced or locked), so that its
// close has nothing to lose and goes unchecked.
int open_directory(const std::string& path, int* fd) {
  return io_open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, fd);
}

}  // namespace

int open_regular(std::string_view name, int flags, int* code, int* cause) {
  const std::optional<PathNames> names = dos_path_names(name, cause);
  if (!names) {
    *code = ERROR_PATH_NOT_FOUND;
    return -1;
  }
  const SafeOpen opened = safe_open(*names, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  int problem = opened.error;
  if (problem == 0 && S_ISDIR(opened.st.st_mode)) {
    problem = EISDIR;
  } else if (problem == 0 && !S_ISREG(opened.st.st_mode)) {
    problem = CAUSE_NOT_REGULAR;
  }
  if (problem == 0) problem = io_clear_flags(opened.fd, O_NONBLOCK);
  if (problem == 0) return opened.fd;
  if (opened.fd >= 0) io_close(opened.fd);
  *cause = problem;
  if (problem < 0) {
    *code = ERROR_ACCESS_DENIED;  // not a regular file, or an unsafe path
  } else if (opened.stage == OpenStage::Directory) {
    // A directory on the way that is missing or something else.
    *code = walk_error_code(opened);
  } else if (opened.stage == OpenStage::Look || opened.fd >= 0) {
    *code = dos_error_code(problem, false);
  } else if (struct stat st;
             problem == ENXIO && io_look(opened.path, &st, true) == 0 && !S_ISREG(st.st_mode)) {
    // A FIFO without a reader refuses a writer with ENXIO.
    *code = ERROR_ACCESS_DENIED;
    *cause = CAUSE_NOT_REGULAR;
  } else {
    // An I/O error while creating or opening for writing is a write fault.
    *code = dos_error_code(problem, (flags & O_ACCMODE) != O_RDONLY);
  }
  return -1;
}

int file_check_writable(std::string_view name, int* cause) {
  int code = 0;
  const int fd = open_regular(name, O_RDONLY, &code, cause);
  if (fd < 0) return code;
  const int e = io_access(fd, R_OK | W_OK);
  io_close(fd);  // open only for reading: nothing to lose
  *cause = e;
  return e == 0 ? 0 : dos_error_code(e, true);
}

int file_check_directory_writable(std::string_view name, int* cause) {
  const HostName h = resolve_dos_name(name);
  if (h.dos_error != 0) {
    *cause = h.cause;
    return h.dos_error;
  }
  const SafeOpen dir = safe_open_directory_of(h.path);
  if (dir.fd < 0) {
    *cause = dir.error;
    return dir.error < 0 ? ERROR_ACCESS_DENIED : dos_error_code(dir.error, false);
  }
  const int e = io_access(dir.fd, W_OK | X_OK);
  io_close(dir.fd);
  *cause = e;
  return e == 0 ? 0 : dos_error_code(e, true);
}

void file_erase(std::string_view name, Site where) {
  const std::string path = host_path(name, "erase", where);
  if (const int e = io_unlink(path); e != 0) file_fail(e, true, "erase", name, where);
}

void file_discard(std::string_view name) {
  const OnTheWayOut way_out;
  const HostName h = resolve_dos_name(name);
  if (h.dos_error == 0) io_unlink(h.path);
}

void file_clear_stale(std::string_view name, Site where) {
  const HostName h = resolve_dos_name(name);
  if (h.dos_error != 0 && h.cause == ENOENT) return;  // no directory, so none there
  if (h.dos_error != 0) file_fail_with(h.dos_error, h.cause, "erase", name, "", where);
  if (const int e = io_unlink(h.path); e != 0 && e != ENOENT) {
    file_fail(e, true, "erase", name, where);
  }
}

int file_lock_directory(std::string_view dir, Site where) {
  const std::string name =
      dir == "." ? "the current directory" : "the directory " + std::string(dir);
  const HostName h = resolve_dos_name(dir);
  if (h.dos_error != 0) file_fail_with(h.dos_error, h.cause, "lock", name, "", where);
  int fd;
  if (const int e = open_directory(h.path, &fd); e != 0) file_fail(e, false, "lock", name, where);
  switch (lock_exclusive(fd)) {
    case LockResult::Held:
      return fd;
    case LockResult::Unsupported:
      io_close(fd);
      return -1;
    case LockResult::Busy:
      io_close(fd);
      file_fail_with(ERROR_LOCK_VIOLATION, CAUSE_LOCK_BUSY, "lock", name, "", where);
  }
  return -1;
}

void file_unlock_directory(int handle) {
  if (handle >= 0) io_close(handle);  // read-only: nothing is lost should it fail
}
