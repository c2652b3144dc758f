// SPDX-License-Identifier: MIT
#include "files/checked_directory.h"

#include <cerrno>

#include "files/disk_io.h"
#include "files/dos_path.h"

CheckedDirectory::CheckedDirectory(std::string_view beside, std::string_view verb, Site where) {
  const HostName h = resolve_dos_name(beside);
  if (h.dos_error != 0) file_fail_with(h.dos_error, h.cause, verb, beside, "", where);
  const auto slash = h.path.find_last_of('/');
  dir_name_ = slash == std::string::npos ? "" : h.path.substr(0, slash + 1);
  file_ = slash == std::string::npos ? h.path : h.path.substr(slash + 1);
  const SafeOpen d = safe_open_directory_of(h.path);
  if (d.fd < 0) file_fail_with(walk_error_code(d), d.error, verb, beside, "", where);
  fd_ = d.fd;
}

CheckedDirectory::~CheckedDirectory() {
  if (fd_ >= 0) io_close(fd_);  // only read: nothing to lose
}

int directory_sync(int dir) {
  const int e = io_sync(dir);
  return e == EINVAL ? 0 : e;
}
