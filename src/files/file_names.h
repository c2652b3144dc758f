// Files reached by their DOS names (see dos_path.h): the checked open of a
// regular file, and the operations on closed files and directories. Each
// ends the program with its runtime error when it fails, but
// file_discard and open_regular, which answer instead.
#pragma once

#include <string>
#include <string_view>

#include "files/file_failure.h"

// Opens the regular file behind a DOS name without waiting on it: a FIFO
// or a device is refused, as a directory is. The descriptor, or -1 with
// *code set to the runtime error number and *cause to what caused it.
int open_regular(std::string_view name, int flags, int* code, int* cause);

// Whether the regular file behind a DOS name could be opened for reading
// and writing, and whether names could be created, renamed and removed in
// the directory that holds it (the file need not be there): asked of
// descriptors open only for reading, so that a look before a change never
// shows a watcher a write. 0, or the runtime error number the change would
// meet, with *cause set to what caused it.
int file_check_writable(std::string_view name, int* cause);
int file_check_directory_writable(std::string_view name, int* cause);

void file_erase(std::string_view name, Site where = Site::current());
// Erases a file if it can, and says nothing either way: for clearing away a
// temporary file on the way out of a failure.
void file_discard(std::string_view name);
// Erases a file left over from an earlier run, if there is one.
void file_clear_stale(std::string_view name, Site where = Site::current());

// A temporary file that is discarded when the program ends before it has
// been renamed into place or erased: no half-made copy is left behind.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string_view name) : name_(name) {}
  ~TemporaryFile() {
    if (!done_) file_discard(name_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& name() const { return name_; }
  void done() { done_ = true; }  // renamed or erased: nothing left to clear

 private:
  std::string name_;
  bool done_ = false;
};
// Renames in one step, replacing `to` if it exists (a link under that name
// is replaced, not followed), and makes the new name last: the directory is
// synced, so that a power cut cannot bring back the old file.
void file_rename(std::string_view from, std::string_view to, Site where = Site::current());

// file_rename in two steps, for a rename that must not fail on the way
// once something beside it has changed: both names are found when it is
// made, so that rename() has only the rename itself, and the sync of the
// directory after it, left to fail.
class ReadyRename {
 public:
  ReadyRename(std::string_view from, std::string_view to, Site where = Site::current());
  void rename() const;

 private:
  std::string from_;
  std::string to_;
  std::string source_;
  std::string target_;
  Site where_;
};

// An exclusive advisory lock (flock) on a directory, waited for as
// text_lock waits: a handle to give back to file_unlock_directory, or -1
// where the file system keeps no such locks.
int file_lock_directory(std::string_view dir, Site where = Site::current());
void file_unlock_directory(int handle);
