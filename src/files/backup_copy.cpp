// SPDX-License-Identifier: MIT
#include "files/backup_copy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/checked_directory.h"
#include "files/disk_io.h"
#include "files/durable_file.h"

namespace {

// More copies than anyone keeps: past this the directory is taken as full.
constexpr int kMostCopies = 1000;

// The permission bits of the file copied, looked at in the directory it
// was found in; 0600 when it cannot be looked at, or is a link. Looked at
// through a place only (O_PATH): closing another descriptor of the file,
// open for reading, would let go of the lock the change holds on it.
mode_t mode_of(const CheckedDirectory& dir) {
  int fd = -1;
  if (io_open_at(dir.fd(), dir.file(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0, &fd) != 0) {
    return 0600;
  }
  struct stat st {};
  const int e = io_stat(fd, &st);
  io_close(fd);  // only a place
  return e == 0 && S_ISREG(st.st_mode) ? static_cast<mode_t>(st.st_mode & 0777) : 0600;
}

}  // namespace

BackupCopy::BackupCopy(std::string_view name, std::string_view bytes, Site where)
    : dir_(name, "back up", where) {
  const mode_t mode = mode_of(dir_);
  for (int n = 1; n <= kMostCopies; ++n) {
    copy_.emplace(dir_, dir_.file() + ".~" + std::to_string(n) + "~", "", mode);
    const int e = copy_->stage(bytes);
    if (e == EEXIST) continue;
    if (e != 0) file_fail(e, true, copy_->failed_verb(), copy_->shown(), where);
    return;
  }
  file_fail(EEXIST, true, "create a backup of", name, where);
}

int BackupCopy::keep() {
  return copy_->commit();
}
