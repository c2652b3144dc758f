// SPDX-License-Identifier: MIT
// A journal for one change to a few files of one directory, kept as a
// database keeps one: before the first byte of the change is written, what
// is needed to finish it (each file's device and inode, where its bytes
// change, the bytes there before and after) is on the disk beside the
// files; it is removed once every file holds its new bytes. A run killed
// at any instant (SIGKILL, a crash, a power cut) leaves the journal, and
// the next run that finds it finishes the change, so that the files are
// all wholly before or all wholly after it, never one changed and the
// other not, never a line spliced. Bytes other programs appended since are
// kept, behind the changed ones.
//
// A journal is trusted only when it is a regular file of the running
// user's, mode 0600, with one name, opened without following a link,
// whole (its length and check sum hold), and names by device and inode
// the very files it is found beside; finishing touches nothing else.
// Another file under the journal's name is reported, and the program ends
// (runtime error 5) having changed nothing.
//
// Every caller holds the exclusive locks of the files for as long as it
// works with the journal, so that a journal found under those locks is
// one whose run has ended.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/checked_directory.h"
#include "files/file_edit.h"
#include "files/file_failure.h"
#include "files/journal_record.h"

// The directory of a change and the names its journal is kept under.
class JournalPlace {
 public:
  // The directory that holds `beside` (a DOS name of one of the files),
  // opened by the rules of safe_path.h; `journal` is the journal's name in
  // it, `temporary` the name a journal is written under before it is put
  // in place. A failure ends the program with its runtime error.
  JournalPlace(std::string_view beside, std::string journal, std::string temporary,
               Site where = Site::current());
  JournalPlace(const JournalPlace&) = delete;
  JournalPlace& operator=(const JournalPlace&) = delete;

  const CheckedDirectory& directory() const { return dir_; }
  int dir() const { return dir_.fd(); }
  const std::string& journal() const { return journal_; }
  const std::string& temporary() const { return temporary_; }
  // A name in the directory, as messages give it.
  std::string shown(const std::string& name) const { return dir_.shown(name); }

 private:
  CheckedDirectory dir_;
  std::string journal_;
  std::string temporary_;
};

// A change made of appends only goes ahead without a journal where its
// directory refuses a new name for want of permission (`error`, the host's
// error creating the journal: EACCES or EPERM), as on a board whose files
// may be written in a directory that may not: no more than the appends
// themselves is then at stake. The dry run asks the same.
bool goes_ahead_unjournaled(int error, bool only_appends);

// Makes the edits (files open and locked, see file_edit.h) as one change,
// journaled. A failure, or a signal that ends the program, on the way
// takes back what was written (keeping bytes other programs appended) and
// then ends the program with its runtime error. Taking back an append
// that nothing was appended behind needs no new journal and no disk space
// the files do not already hold; should a take-back fail, the journal in
// place stays for the next run to finish.
//
// Where the directory cannot hold a journal (the user may write the files
// but not create a name beside them) and every edit is an append, the
// change is made without one: a run killed part-way can then leave one
// file appended to and not the other, or an append cut short at a page.
// A rewrite is never made without its journal.
//
// `written`, when given, is called once every file holds its new bytes on
// the disk, before the journal is removed: where a change beside these
// files is made final, so that no failure after the change parts them.
// `replaced` are the files of other directories it puts in place whole
// there (the settings, staged under their temporary names): the journal
// holds their bytes, so that a run killed before `written` is done, or a
// `written` that fails, leaves the next run to put them in place with the
// edits finished. True when the change was made without a journal (the
// caller says so).
bool journaled_change(const JournalPlace& place, std::vector<FileEdit> edits,
                      Site where = Site::current(), const std::function<void()>& written = {},
                      const std::vector<ReplacedFile>& replaced = {});

// Whether anything stands under the journal's name. A journal that is
// there and not trusted ends the program, as above.
bool journal_present(const JournalPlace& place, Site where = Site::current());
// Whether anything stands under `name` in the journal's directory, looked
// for by that one spelling: for the names this program creates there (the
// journal's temporary name, a backup's) by no other.
bool name_present_beside(const JournalPlace& place, const std::string& name);

// The files a journal may name: open and locked as for a change.
struct JournalFile {
  int fd = -1;
  std::string name;
};

// What finishing the change of the journal found in `place` would write,
// without writing anything: each file's rewrite from its offset (its bytes
// there as they stand, and what they become; a file already as the change
// leaves it has none), or nothing when there is no journal. The files may
// be open only for reading, under shared locks. A journal journal_finish
// would refuse ends the program here as there.
struct PendingChange {
  std::vector<FileEdit> edits;
  std::vector<ReplacedFile> replaced;  // put in place whole once the edits are made
};
std::optional<PendingChange> journal_pending(const JournalPlace& place,
                                             const std::vector<JournalFile>& files,
                                             Site where = Site::current());

// Finishes the change of the journal found in `place`, if there is one,
// and removes it: true when there was one. Each file named must be among
// `files` and stand in one of the states the change passes through, with
// whatever was appended since behind it; otherwise the program ends
// (runtime error 5) and nothing is changed.
bool journal_finish(const JournalPlace& place, const std::vector<JournalFile>& files,
                    Site where = Site::current());
