// SPDX-License-Identifier: MIT
// A copy of a file's old bytes kept beside it before it is rewritten:
// "NAME.~1~", or the next number free. The copy is made through the
// directory the file was found in, opened by the rules of safe_path.h, as
// a new file (never through a link or over another file), with the
// permission bits of the file it copies; its bytes and its name (the
// directory synced) are on the disk before this returns.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/checked_directory.h"
#include "files/durable_file.h"
#include "files/file_failure.h"
#include "files/journal_record.h"

// The name a copy is staged under beside the file, until it is kept.
inline constexpr const char* BACKUP_TEMPORARY = "ORVEKBAK.$$$";

// The copy in two steps, for a change that may still fail: made (its
// bytes on the disk) before the file is rewritten, and kept once the
// change is; on every way out before that (a failure, a signal's end) it
// is removed, so that a change taken back leaves no copy behind. A
// failure ends the program with its runtime error, and no half-written
// copy is left.
class BackupCopy {
 public:
  // Writes `bytes` to a fresh copy beside the file `name` (a DOS name); a
  // failure ends the program.
  BackupCopy(std::string_view name, std::string_view bytes, Site where = Site::current());
  BackupCopy(const BackupCopy&) = delete;
  BackupCopy& operator=(const BackupCopy&) = delete;

  // Keeps the copy, renamed from the name it was staged under and synced
  // into the directory: 0, or the host error.
  int keep();
  // The copy as the change's journal keeps it: the name it is staged under
  // and the one it is kept under (no bytes: the staged copy is renamed
  // into place by a run that finishes the change, if it is there).
  ReplacedFile replaced() const;
  // The copy's name on this host, and the step a failed keep stopped at.
  std::string shown() const { return copy_->shown(); }
  // True once keep() has put the copy under its name.
  bool kept() const { return copy_->in_place(); }
  const char* failed_verb() const { return copy_->failed_verb(); }

 private:
  CheckedDirectory dir_;
  std::optional<DurableFile> copy_;
};
