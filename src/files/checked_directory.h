// SPDX-License-Identifier: MIT
// The directory that holds a file, opened once by the rules of safe_path.h
// (a directory_handle.h handle) and then used by descriptor: every name
// this program creates, renames or removes beside LORD's files or the
// settings goes through it, so that a directory swapped for a link after
// the check cannot send a create elsewhere. It is also open for reading,
// so that its entries can be synced.
#pragma once

#include <string>
#include <string_view>

#include "files/directory_handle.h"
#include "files/file_failure.h"
#include "files/safe_path.h"

struct FoundName;

class CheckedDirectory {
 public:
  // The directory of the DOS name `beside` (the file need not exist). A
  // failure ends the program with its runtime error, `verb` saying what
  // was to be done ("open the directory of").
  explicit CheckedDirectory(std::string_view beside,
                            std::string_view verb = "open the directory of",
                            Site where = Site::current());
  // The directory of `beside` only: its last name is not looked for, and
  // file() is that name as first spelled.
  struct DirectoryOnly {};
  CheckedDirectory(DirectoryOnly, std::string_view beside, std::string_view verb, Site where);
  // A directory already opened, and `file`, a name in it.
  CheckedDirectory(Directory dir, std::string file, std::string_view verb = "open the directory of",
                   Site where = Site::current());
  CheckedDirectory(const CheckedDirectory&) = delete;
  CheckedDirectory& operator=(const CheckedDirectory&) = delete;

  // Open for reading on the directory: for the *at calls and its sync.
  int fd() const { return fd_; }
  const Directory& handle() const { return dir_; }
  // A name in the directory, as messages give it: the host path.
  std::string shown(std::string_view name) const { return dir_name_ + std::string(name); }
  // The last name of `beside`, as this host spells it.
  const std::string& file() const { return file_; }
  // False where the directory was found by the DOS name `beside` and
  // nothing stood under its last name then; true where something did, or
  // where it was not looked for.
  bool file_maybe_there() const { return file_maybe_there_; }

 private:
  // Holds the directory H found, or ends the run with the failure it says.
  void take(const FoundName& h, std::string_view verb, std::string_view beside, const Site& where);
  void open_reader(std::string_view verb, std::string_view beside, const Site& where);

  Directory dir_;
  int fd_ = -1;           // the handle's own: closed with it
  std::string dir_name_;  // the directory, with its trailing slash; empty for the current one
  std::string file_;
  bool file_maybe_there_ = true;
};

// Waits until the entries of the directory open on `dir` are on the disk:
// 0, or the host error. A file system that cannot sync a directory
// (EINVAL) keeps its entries by its own rules, and that is no failure.
int directory_sync(int dir);
