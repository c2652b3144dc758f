// SPDX-License-Identifier: MIT
// The one way this program writes a file durably, in two steps so that a
// caller can hold one write staged while it makes another change, and
// commit it after:
//   - stage: a new file is created under a temporary name in a checked
//     directory (checked_directory.h), exclusively and without following
//     a link, with its mode set as it is created; the bytes are written and
//     synced;
//   - commit: it is renamed over the file's name and the directory synced,
//     so that after a power cut the name holds the old bytes or the new.
// On every way out before the commit (a failure, an exception, the end of
// the program) the temporary file is removed: the cleanup is registered
// once with the process's list, and the destructor does the same.
//
// A file with no temporary name (a backup under a name of its own) is
// created under its own name; its commit only syncs the directory. A copy
// made only to be read back (ReadBack) is staged and removed, never
// committed.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/checked_directory.h"

class DurableFile {
 public:
  // `name` in `dir` is to hold new bytes, written under `temporary` first
  // (empty: under `name` itself, which must not exist). `mode` is the new
  // file's mode, less the umask unless `exact_mode`.
  DurableFile(const CheckedDirectory& dir, std::string name, std::string temporary, mode_t mode,
              bool exact_mode = false);
  // A copy staged only to be read back and taken away again, never put in
  // place (the settings in plain form while they are read): made under
  // `temporary` alone, a file a killed run left there removed first. It is
  // never committed: remove() takes it away, or the way out does.
  struct ReadBack {};
  DurableFile(ReadBack, const CheckedDirectory& dir, std::string temporary, mode_t mode);
  ~DurableFile();
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  // Writes `bytes` to a new file under the temporary name and syncs it:
  // 0, or the host error of the step that failed (EEXIST when the file to
  // be created is there already), with nothing left behind. A temporary
  // file a killed run left is removed first when `clear_stale`.
  int stage(std::string_view bytes, bool clear_stale = true);
  // The same, the bytes given as pieces written one after the other.
  int stage(const std::vector<std::string_view>& pieces, bool clear_stale = true);
  // Puts the staged file in place and syncs the directory: 0, or the host
  // error. After a failed commit the temporary file is removed.
  int commit();
  // Removes the staged file, if there is one; never fails.
  void discard();
  // Removes the staged file: 0, or the host error (it then stays staged,
  // and goes on the way out).
  int remove();

  // The file put in place keeps the owner, group and mode of the regular
  // file it replaces (a board account's settings stay that account's, also
  // when root saves them); one that replaces none, or replaces a link, made
  // by root in a directory another user owns is given to that directory's
  // owner and group, its mode the one it was created with. Decided on what
  // stands under the name when the file is staged (where the directory was
  // checked by the name and found nothing under it, on that answer).
  void keep_ownership() { keep_ownership_ = true; }

  // True once a commit has put the file in place under its name (also one
  // that failed after, syncing the directory).
  bool in_place() const { return in_place_; }

  // The step a failed stage or commit stopped at, as messages say it:
  // "create", "write" or "rename".
  const char* failed_verb() const { return failed_verb_; }

  // What messages call the file being written and the file in place.
  std::string shown_temporary() const;
  std::string shown() const { return dir_.shown(name_); }

 private:
  const CheckedDirectory& dir_;
  std::string name_;
  std::string temporary_;
  mode_t mode_;
  bool exact_mode_;
  bool staged_ = false;
  bool keep_ownership_ = false;
  bool in_place_ = false;
  const char* failed_verb_ = "write";
};
