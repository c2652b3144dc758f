// SPDX-License-Identifier: MIT
// A directory opened once, by the rules of safe_path.h, and every name
// beneath it reached through its descriptor: a file opened, created,
// renamed, removed or listed in it is found by the *at calls on that
// descriptor, never by a path the kernel would walk again (and follow
// links in) from the root. A name beneath it is one name: it cannot lead
// out of the directory but by a link the rule for unsafe paths allows.
//
// A handle is opened from a path (from the root, or from the current
// directory, itself opened as "."), or from another handle and a list of
// names beneath it. While a DirectoriesHeld lives (one run of a command,
// one action of the menus), each directory the run works in is walked
// once: the handles opened are kept, and a later name in the same
// directory is found beneath the handle already held.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/safe_path.h"

class DirectoryHandle;
using Directory = std::shared_ptr<const DirectoryHandle>;

class DirectoryHandle {
 public:
  // The directory `path` names (every name of it a directory's), walked
  // one name at a time from the root or the current directory. Nothing on
  // a failure, *failure then saying where and why (stage Directory).
  static Directory open(const PathNames& path, SafeOpen* failure);
  // The directory `names` lead to beneath `base`, walked from it by the
  // same rule; "." is the directory reached and ".." the one before it,
  // never one above `base` (path not found, as at a drive's root).
  static Directory open_beneath(const Directory& base, const std::vector<PathName>& names,
                                SafeOpen* failure);
  // The current directory, opened as ".".
  static Directory current(SafeOpen* failure);

  ~DirectoryHandle();
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  // The descriptor, for the *at calls and looks: open for reading too
  // where this user may read the directory (it is then the reader as
  // well), else one that only names the place (O_PATH).
  int fd() const { return fd_; }
  // A descriptor open for reading on the directory, to sync it: opened
  // the first time it is asked for, 0 or the host error.
  int reader(int* fd) const;
  // The host path of the directory as the walk found it, ending in "/";
  // empty for the current directory.
  const std::string& path() const { return path_; }
  std::string shown(const std::string& name) const { return path_ + name; }
  // True while a DirectoriesHeld keeps it: it stays open, and its reader
  // with it, until that ends.
  bool kept_for_the_run() const { return kept_; }
  // The directory's owner, looked at once: 0 or the host error.
  int owner(uid_t* owner) const;

  // The directory above it as the host finds it (its ".."), opened beneath
  // it as a place: a handle of its own, never kept for the run, for
  // looking upwards (which mapped drive holds it), never for opening names
  // in. Nothing on a failure, *failure then saying why.
  Directory above(SafeOpen* failure) const;

  // Opens the name `name` beneath it with `flags` (and `mode` for a file it
  // creates) by the rule for unsafe paths.
  SafeOpen open_name(const PathName& name, int flags, mode_t mode) const;
  // The directory itself, opened with `flags` (by its ".").
  SafeOpen open_here(int flags) const;
  // Finds `name` beneath it without opening it: *found the spelling that
  // is there, or the first one where none is (no failure: a name for a new
  // file); *there, where given, whether one was.
  int find(const PathName& name, std::string* found, bool* there = nullptr) const;
  // A name beneath it opened as a place to go on from: a directory, by the
  // rule (a link in it followed only where it allows).
  int open_directory(const std::string& name, int* fd) const;
  // The names it holds. A handle a DirectoriesHeld keeps lists them once:
  // one run works in the directory as it found it first.
  int list(std::vector<std::string>* names) const;
  // Among those names, the first in byte order that is one of `name`'s
  // spellings but for the case of ASCII letters (empty: none is): 0, or
  // the host error of the listing.
  int listed(const PathName& name, std::string* found) const;

 private:
  // `readable`: fd is open for reading too, and is the reader.
  DirectoryHandle(int fd, std::string path, bool readable = false)
      : fd_(fd), path_(std::move(path)), reader_(readable ? fd : -1) {}
  static void keep(const std::string& key, const Directory& dir);
  std::function<int(std::vector<std::string>*)> listing() const;
  static Directory walk_from(const Directory& base, const std::vector<PathName>& names,
                             bool beneath, SafeOpen* failure);

  int fd_;
  std::string path_;
  mutable int reader_ = -1;
  mutable bool kept_ = false;
  mutable std::optional<std::vector<std::string>> listing_;
  mutable bool owner_known_ = false;
  mutable uid_t owner_ = 0;
};

// The directory that holds the last name of `path` (all of `path`, where it
// ends in a separator), through the handles a DirectoriesHeld keeps.
Directory directory_of(const PathNames& path, SafeOpen* failure);

// While one lives, every directory opened through directory_of is kept
// open and walked no more: one run works in the directories as it found
// them first. Not nested; a second one does nothing.
class DirectoriesHeld {
 public:
  DirectoriesHeld();
  ~DirectoriesHeld();
  DirectoriesHeld(const DirectoriesHeld&) = delete;
  DirectoriesHeld& operator=(const DirectoriesHeld&) = delete;

 private:
  bool outermost_;
};
