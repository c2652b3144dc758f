// SPDX-License-Identifier: MIT
#include "files/checked_directory.h"

#include <cerrno>

#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/dos_path.h"

// Each constructor settles on a directory handle and a last name, then passes through open_reader,
// so a finished object has a readable descriptor. The two that start from a DOS name share take,
// which turns a failed lookup into a program-ending error. The descriptor stays the handle's, so
// nothing here closes it.
CheckedDirectory::CheckedDirectory(std::string_view beside, std::string_view verb, Site where) {
  const FoundName found = find_dos_name(beside);
  take(found, verb, beside, where);
  file_maybe_there_ = found.there;
}

CheckedDirectory::CheckedDirectory(DirectoryOnly, std::string_view beside, std::string_view verb,
                                   Site where) {
  take(find_dos_directory(beside), verb, beside, where);
}

void CheckedDirectory::take(const FoundName& h, std::string_view verb, std::string_view beside,
                            const Site& where) {
  if (h.dos_error != 0) file_fail_with(h.dos_error, h.cause, verb, beside, "", where);
  if (!h.dir) file_fail(ENOENT, false, verb, beside, where);  // an empty name
  dir_ = h.dir;
  dir_name_ = dir_->path();
  file_ = h.last;
  open_reader(verb, beside, where);
}

// The handle must not be null: dir_name_ is read through dir_, which is declared, and so filled,
// first.
CheckedDirectory::CheckedDirectory(Directory dir, std::string file, std::string_view verb,
                                   Site where)
    : dir_(std::move(dir)), dir_name_(dir_->path()), file_(std::move(file)) {
  open_reader(verb, dir_->shown(file_), where);
}

void CheckedDirectory::open_reader(std::string_view verb, std::string_view beside,
                                   const Site& where) {
  // A directory that may be searched but not listed was opened as a place only; it fails here with
  // EACCES.
  if (const int e = dir_->reader(&fd_); e != 0) {
    file_fail_with(dos_error_code(e, false), e, verb, beside, "", where);
  }
}

int directory_sync(int dir) {
  const int e = io_sync(dir);
  return e == EINVAL ? 0 : e;
}
