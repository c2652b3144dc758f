/*
 * Writes the bytes to the first free numbered name beside the file, syncs and closes it, and
 * returns that name; any error but a taken name ends in file_fail.
 */
#include "files/backup_copy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/disk_io.h"
#include "files/dos_path.h"

namespace {

// More copies than anyone keeps: past this the directory is taken as full.
constexpr int kMostCopies = 1000;

}  // namespace

std::string backup_copy(std::string_view name, std::string_view bytes, Site where) {
  const HostName h = resolve_dos_name(name);
  if (h.dos_error != 0) file_fail_with(h.dos_error, h.cause, "back up", name, "", where);
  struct stat st {};
  const mode_t mode =
      io_look(h.path, &st, true) == 0 ? static_cast<mode_t>(st.st_mode & 0777) : 0600;
  for (int n = 1; n <= kMostCopies; ++n) {
    const std::string copy = h.path + ".~" + std::to_string(n) + "~";
    int fd = -1;
    const int e = io_open(copy, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode, &fd);
    // With copies 1 and 2 present, O_EXCL refuses both and the third try creates number 3.
    if (e == EEXIST) continue;
    if (e != 0) file_fail(e, true, "create", copy, where);
    int failed = io_write_at(fd, 0, bytes);
    if (failed == 0) failed = io_sync(fd);
    const int closed = io_close(fd);
    if (failed == 0) failed = closed;
    if (failed != 0) {
      // Held so that a signal interrupting the unlink cannot end the program before the partial
      // copy is removed.
      const OnTheWayOut way_out;
      io_unlink(copy);
      file_fail(failed, true, "write", copy, where);
    }
    return copy;
  }
  file_fail(EEXIST, true, "create a backup of", name, where);
}
