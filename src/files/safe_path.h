// SPDX-License-Identifier: MIT
// Names opened so that a directory's owner cannot turn them against the
// program. The installer is often run by root in directories that belong
// to the board's account; that account could leave a link there, or a
// second name of a file, leading to a file of root's, and have root read it
// into a copy or write LORD's lines into it.
//
// The rule, decided on what was opened and never by a look before the
// open: in a directory owned by a user other than the one running the
// program and other than root, a link, or a file with more than one name,
// must lead to a file of that directory's owner, or the path is refused as
// unsafe. Everywhere else links are followed as the host follows them: a
// sysop's own links in directories the sysop or root owns keep working.
//
// A path is walked once, one directory at a time from the root (or the
// current directory) on, each opened without following a link on the
// descriptor of the one before, so that the rule holds for every link on
// the way and not only the last; the directory reached is a handle
// (directory_handle.h), and the last name is opened beneath it. Each name
// is found as it is spelled, or where the path allows it in another
// spelling: nothing is looked up by a path again.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class DirectoryHandle;

// One name of a path as the walk looks for it in the directory reached so
// far: each of `spellings` in turn, and then, where `any_case`, among the
// directory's entries one that is one of them but for the case of ASCII
// letters (among several, the first in byte order). A name found nowhere
// keeps its first spelling: a file is created under it.
struct PathName {
  std::vector<std::string> spellings;
  bool any_case = false;
};

struct PathNames {
  bool from_root = false;          // else from the current directory
  std::vector<PathName> names;     // the last is the one opened
  bool ends_in_separator = false;  // the last name is a directory's
  // Where set, the names are walked beneath this directory (a DOS drive's,
  // opened once) in place of the root or the current directory, ".."
  // never going above it.
  std::shared_ptr<const DirectoryHandle> beneath;
};

// Where an open that failed stopped.
enum class OpenStage {
  Directory,  // a directory on the way could not be opened
  Open,       // the name itself could not be opened
  Look,       // the descriptor opened could not be looked at
};

struct SafeOpen {
  int fd = -1;
  struct stat st {};  // the opened file, looked at through its descriptor
  int error = 0;      // on a failure: a host errno, or CAUSE_UNSAFE_PATH
  OpenStage stage = OpenStage::Open;
  // The host path of what the walk found, spelled as on the disk, as far
  // as it got: the name a failure is about.
  std::string path;
  // The last name as found in its directory, or as first spelled where it
  // is not there.
  std::string last;
  // The directory that holds it, once the walk got there: names beside it
  // are reached through this handle, never by the path again.
  std::shared_ptr<const DirectoryHandle> dir;
  // safe_find: the last name was there, in one of its spellings.
  bool there = false;
};

// A walk that stopped at a directory on its way: `error`, about `path`.
inline SafeOpen directory_failure(int error, std::string path = {}) {
  SafeOpen out;
  out.error = error;
  out.stage = OpenStage::Directory;
  out.path = std::move(path);
  return out;
}

// A host path taken as it is spelled: every name exactly, "/" separating.
PathNames exact_names(const std::string& path);

// Opens `path` with `flags` (and `mode`, for a file it creates) by the
// rule above. On a failure fd is -1 and error and stage say why.
SafeOpen safe_open(const PathNames& path, int flags, mode_t mode);

// Walks `path` by the same rule and finds its last name without opening
// it: its host path, with fd -1. A last name that is not there is no
// failure (it keeps its first spelling, for a file to be made); a
// directory on the way that is not there is.
SafeOpen safe_find(const PathNames& path);

// Whether links in a directory of `owner` are followed as the host follows
// them: the running user's own, and root's.
bool owner_is_trusted(uid_t owner);
