#include "files/checked_directory.h"

#include <cerrno>

#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/dos_path.h"

CheckedDirectory::CheckedDirectory(std::string_view beside, std::string_view verb, Site where) {
  const HostName h = resolve_dos_name(beside);
  if (h.dos_error != 0) file_fail_with(h.dos_error, h.cause, verb, beside, "", where);
  const auto slash = h.path.find_last_of('/');
  dir_name_ = slash == std::string::npos ? "" : h.path.substr(0, slash + 1);
  file_ = slash == std::string::npos ? h.path : h.path.substr(slash + 1);
  const SafeOpen d = safe_open_directory_of(h.path);
  if (d.fd < 0) file_fail_with(refused_open_code(d, false), d.error, verb, beside, "", where);
  fd_ = d.fd;
}

CheckedDirectory::~CheckedDirectory() {
  if (fd_ >= 0) io_close(fd_);  // only read: nothing to lose
}

int directory_sync(int dir) {
  const int e = io_sync(dir);
  return e == EINVAL ? 0 : e;
}

int refused_open_code(const SafeOpen& refused, bool writing) {
  if (refused.error < 0) return ERROR_ACCESS_DENIED;
  if (refused.stage == OpenStage::Directory) {
    return refused.error == ENOENT || refused.error == ENOTDIR
               ? ERROR_PATH_NOT_FOUND
               : dos_error_code(refused.error, false);
  }
  return dos_error_code(refused.error, writing);
}
