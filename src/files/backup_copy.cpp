// SPDX-License-Identifier: MIT
#include "files/backup_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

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
  struct stat st {};
  const int e = io_look_at(dir.fd(), dir.file(), false, &st);
  return e == 0 && S_ISREG(st.st_mode) ? static_cast<mode_t>(st.st_mode & 0777) : 0600;
}

}  // namespace

BackupCopy::BackupCopy(std::string_view name, std::string_view bytes, Site where)
    : dir_(name, "back up", where) {
  const mode_t mode = mode_of(dir_);
  for (int n = 1; n <= kMostCopies; ++n) {
    const std::string copy = dir_.file() + ".~" + std::to_string(n) + "~";
    int fd = -1;
    const int e = io_open_at(dir_.fd(), copy, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0, &fd);
    if (e == 0) {
      io_close(fd);  // only a place: the name is taken
      continue;
    }
    if (e != ENOENT) file_fail(e, false, "look at", dir_.shown(copy), where);
    // Staged under a name of its own until the change is made, so that a
    // run killed before then leaves nothing the next run cannot tell from
    // a kept copy.
    copy_.emplace(dir_, copy, BACKUP_TEMPORARY, mode);
    if (const int s = copy_->stage(bytes); s != 0) {
      file_fail(s, true, copy_->failed_verb(), copy_->shown_temporary(), where);
    }
    return;
  }
  file_fail(EEXIST, true, "create a backup of", name, where);
}

ReplacedFile BackupCopy::replaced() const {
  std::string path = copy_->shown();
  if (path.empty() || path.front() != '/') {
    std::string here(PATH_MAX, '\0');
    if (::getcwd(here.data(), here.size()) != nullptr) {
      here.resize(std::strlen(here.c_str()));
      path = here + "/" + path;
    }
  }
  return ReplacedFile{path, BACKUP_TEMPORARY, ""};
}

int BackupCopy::keep() {
  return copy_->commit();
}
