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
// Each directory on the way is opened without following a link, from the
// root (or the current directory) on, so that the rule holds for every
// link on the way and not only the last.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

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
};

// Opens the host path `path` with `flags` (and `mode`, for a file it
// creates) by the rule above. On a failure fd is -1 and error and stage
// say why.
SafeOpen safe_open(const std::string& path, int flags, mode_t mode);

// The directory that holds the last name of `path`, opened for reading by
// the same rule (to sync it, or to open names in it through io_open_at).
SafeOpen safe_open_directory_of(const std::string& path);

// Whether links in a directory of `owner` are followed as the host follows
// them: the running user's own, and root's.
bool owner_is_trusted(uid_t owner);
