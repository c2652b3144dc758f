// SPDX-License-Identifier: MIT
#include "files/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/directory_handle.h"
#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/dos_path.h"
#include "files/file_lock.h"
#include "files/safe_path.h"

namespace {

// The DOS name found, its directory open; a name that cannot be used ends
// the program.
FoundName found_name(std::string_view name, std::string_view verb, const Site& where) {
  FoundName h = find_dos_name(name);
  if (h.dos_error != 0) file_fail_with(h.dos_error, h.cause, verb, name, "", where);
  if (!h.dir) file_fail(ENOENT, true, verb, name, where);  // an empty name
  return h;
}

}  // namespace

namespace {

// Whether `name` in `dir` is a regular file, looked at through the name
// as the open that failed followed it.
bool is_regular(const DirectoryHandle& dir, const std::string& name) {
  struct stat st;
  return io_look_at(dir.fd(), name, true, &st) != 0 || S_ISREG(st.st_mode);
}

}  // namespace

int open_regular(std::string_view name, int flags, int* code, int* cause, struct stat* st) {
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
  // O_NONBLOCK stays: it only kept the open from waiting on a FIFO, and a
  // regular file's reads, writes and locks do not heed it.
  if (problem == 0 && st != nullptr) *st = opened.st;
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
  } else if (problem == ENXIO && opened.dir && !is_regular(*opened.dir, opened.last)) {
    // A FIFO without a reader refuses a writer with ENXIO.
    *code = ERROR_ACCESS_DENIED;
    *cause = CAUSE_NOT_REGULAR;
  } else {
    // An I/O error while creating or opening for writing is a write fault.
    *code = dos_error_code(problem, (flags & O_ACCMODE) != O_RDONLY);
  }
  return -1;
}

int open_to_read(std::string_view name, bool unsafe_ends, int* code, int* cause,
                 struct stat* opened, Site where) {
  const int fd = open_regular(name, O_RDONLY, code, cause, opened);
  if (fd < 0 && *cause == CAUSE_UNSAFE_PATH && unsafe_ends) {
    file_fail_with(*code, *cause, "open", name, "for reading", where);
  }
  return fd;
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
  const FoundName h = find_dos_name(name);
  if (h.dos_error != 0) {
    *cause = h.cause;
    return h.dos_error;
  }
  int fd = -1;
  int e = h.dir ? h.dir->reader(&fd) : ENOENT;
  if (e != 0) {
    *cause = e;
    return dos_error_code(e, false);
  }
  e = io_access(fd, W_OK | X_OK);
  *cause = e;
  return e == 0 ? 0 : dos_error_code(e, true);
}

void file_erase(std::string_view name, Site where) {
  const FoundName h = found_name(name, "erase", where);
  if (const int e = io_unlink_at(h.dir->fd(), h.last); e != 0) {
    file_fail(e, true, "erase", name, where);
  }
}

void file_clear_stale(std::string_view name, Site where) {
  // Removed by each of its spellings in turn, its directory's entries
  // looked through only when none of them is there.
  const FoundName h = find_dos_directory(name);
  if (h.dos_error != 0 && h.cause == ENOENT) return;  // no directory, so none there
  if (h.dos_error != 0) file_fail_with(h.dos_error, h.cause, "erase", name, "", where);
  if (!h.dir || h.last.empty()) return;  // an empty name: nothing there
  int cause = 0;
  const std::optional<PathNames> names = dos_path_names(name, &cause);
  const PathName& last = names->names.back();
  for (const std::string& spelling : last.spellings) {
    const int e = io_unlink_at(h.dir->fd(), spelling);
    if (e == 0) return;
    if (e != ENOENT) file_fail(e, true, "erase", name, where);
  }
  if (!last.any_case) return;
  std::string found;
  if (const int e = h.dir->listed(last, &found); e != 0) file_fail(e, false, "erase", name, where);
  if (found.empty()) return;  // not there in any case
  if (const int e = io_unlink_at(h.dir->fd(), found); e != 0 && e != ENOENT) {
    file_fail(e, true, "erase", name, where);
  }
}

int file_lock_directory(std::string_view dir, Site where) {
  const std::string name =
      dir == "." ? "the current directory" : "the directory " + std::string(dir);
  int cause = 0;
  const std::optional<PathNames> names = dos_path_names(dir, &cause);
  if (!names) file_fail_with(ERROR_PATH_NOT_FOUND, cause, "lock", name, "", where);
  PathNames whole = *names;
  whole.ends_in_separator = true;  // the directory itself
  if (whole.names.size() == 1 && whole.names.front().spellings.front() == ".") whole.names.clear();
  SafeOpen failed;
  const Directory d = DirectoryHandle::open(whole, &failed);
  if (!d) file_fail_with(walk_error_code(failed), failed.error, "lock", name, "", where);
  // A descriptor open for reading: the lock goes with it. A directory the
  // run holds lends the one it is read (and synced) by, open as long as
  // the run holds it; any other gets one of its own.
  const bool held = d->kept_for_the_run();
  int fd;
  if (const int e = held ? d->reader(&fd)
                         : io_open_at(d->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &fd);
      e != 0) {
    file_fail(e, false, "lock", name, where);
  }
  switch (lock_exclusive(fd)) {
    case LockResult::Held:
      return held ? DIRECTORY_LOCK_HELD_WITH_IT : fd;
    case LockResult::Unsupported:
      if (!held) io_close(fd);
      return -1;
    case LockResult::Busy:
      if (!held) io_close(fd);
      file_fail_with(ERROR_LOCK_VIOLATION, CAUSE_LOCK_BUSY, "lock", name, "", where);
  }
  return -1;
}

void file_unlock_directory(int handle) {
  if (handle >= 0) io_close(handle);  // read-only: nothing is lost should it fail
}
