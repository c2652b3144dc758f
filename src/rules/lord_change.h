// SPDX-License-Identifier: MIT
// One change to LORD's two files, decided on what they hold and made as one.
// Every writer of LORD's files goes through change_lord_files: the menu's
// install and the commands' install and uninstall. The caller says what to
// change, as a function of what the files hold; this module reads them,
// takes their locks and writes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/file_edit.h"
#include "files/journal_record.h"
#include "files/text_file.h"
#include "text/byte_edits.h"

// A part of one of LORD's files as finishing a change a killed run left
// half made would rewrite it.
struct PendingPart {
  std::uint64_t offset = 0;  // where `now` starts in the file
  std::string now;           // the file's bytes from there on, as they stand
  ByteEdit edit;             // what finishing does to them (positions within `now`)
};

// What LORD's files held when a change was decided.
struct LordFilesSeen {
  std::string registry;   // every byte of 3RDPARTY.DAT
  bool log_read = false;  // LOGNOW.TXT was read (see LordChangeRequest)
  std::uint64_t log_size = 0;
  std::string log_tail;  // its last bytes, as far back as an append looks, and one more
  // A dry run that found a change a killed run left half made: the files
  // are seen as the real run, finishing it first, would find them, and
  // these say what the finishing changes (the registry's `now` is the whole
  // file; the log's only where it is read).
  bool pending = false;
  std::optional<PendingPart> registry_pending;
  std::optional<PendingPart> log_pending;
};

// What to do to them, as the file layer's edits (files/file_edit.h), none
// for a file left as it is. 3RDPARTY.DAT is either rewritten in place
// (entries taken out or replaced: a rewrite planned as edits of its bytes,
// stated on them once they are read under the lock), or appended to;
// LOGNOW.TXT is only ever appended to. An append is stated on the bytes
// seen, and looked at again right before it is written: the file layer
// puts the lines at the file's end as it stands then, by the Ctrl-Z and
// line-end rules of files/end_mark.h.
struct LordChange {
  std::optional<FileEdit> registry;
  std::optional<FileEdit> log;

  bool empty() const { return !registry.has_value() && !log.has_value(); }
  // 3RDPARTY.DAT is rewritten rather than appended to.
  bool rewrites() const { return registry.has_value() && !registry->append; }
};

// LORD's files as the commands' look for them left them open (see
// file_open_ahead), for the change to take over rather than open again.
struct LordFilesAhead {
  TextFile registry;
  TextFile log;
};

// How a change opens LORD's files first.
enum class FirstOpen {
  // For reading, under shared locks; for writing only once the decision
  // asks for a change. A run that only reads them (status) opens nothing
  // for writing.
  Read,
  // For writing under exclusive locks, and decided on once, where both
  // files can be opened so and locked without waiting; otherwise as Read
  // (a file this user may only read, with nothing to change, still
  // works; a lock another program holds is waited for as Read waits).
  ChangeWherePossible,
  // For writing at once, with no look through descriptors open only for
  // reading: the menu's install, which always writes.
  Change,
};

struct LordChangeRequest {
  std::string lord_dir;  // as typed: file names are joined to it directly
  // LOGNOW.TXT is read (and must be there) when the change may append to
  // it; otherwise it is not opened at all.
  bool uses_log = true;
  // Decide only: what would be written is told, nothing is written and
  // nothing opened for writing. A change a killed run left half made is
  // not finished but foreseen (LordFilesSeen::pending).
  bool dry_run = false;
  // How the files are opened first (see FirstOpen).
  FirstOpen first_open = FirstOpen::Read;
  // The files already open, where the caller opened them: those open as
  // the first open needs them are taken over, the rest closed before the
  // change opens its own.
  LordFilesAhead* ahead = nullptr;
  // Called under the exclusive locks with 3RDPARTY.DAT's bytes just before
  // it is rewritten (never before an append): for a copy of the old bytes,
  // staged, which the change's journal then keeps (see `replaced`).
  std::function<std::optional<ReplacedFile>(const std::string& registry)> before_rewrite;
  // Called once the change is on the disk (or found to need no write),
  // before anything else can fail: where a change beside LORD's files, the
  // settings', is made final with it. Not called on a dry run.
  std::function<void()> once_written;
  // The files once_written puts in place whole (the settings, staged): the
  // change's journal holds them too, so that a run killed before they are
  // in place, or failing to put them there, leaves them to the next run
  // with the rest of the change.
  std::vector<ReplacedFile> replaced;
};

struct LordChangeMade {
  // What the change was decided on. A change that is written hands
  // 3RDPARTY.DAT's bytes on to the file layer: seen.registry is then empty.
  LordFilesSeen seen;
  LordChange change;  // what was written (or, dry, would be); empty: nothing
  // The appends were made without a journal: the LORD directory lets this
  // user write the files but create no name beside them (a dry run: would
  // be).
  bool unjournaled = false;
};

using LordDecision = std::function<LordChange(const LordFilesSeen&)>;

// Reads LORD's files under shared locks, through descriptors open only for
// reading, and asks `decide`. When it asks for a change (and the run is not
// dry), the files are opened for writing under exclusive locks, read again
// and `decide` asked again on what they hold now, and that change is
// written (where the request's first_open lets them be opened for writing
// first, they are read and `decide` asked once, under those locks), journaled beside them
// (files/file_journal.h): both files get their new bytes, or the program ends with a runtime error
// and neither keeps any; a run killed on the way is finished by the next. Lines other programs
// wrote are kept. Before anything else, a change a killed run left half made is finished: its
// journal, beside LORD's files, is trusted only when it is this user's own and names the very files
// there, and files changed since in a way it cannot account for end the program (runtime error 5)
// having changed nothing. A dry run foresees it instead (LordFilesSeen::pending). A failure ends
// the program with its runtime error.
LordChangeMade change_lord_files(const LordChangeRequest& request, const LordDecision& decide);

// Finishes the change a killed run left half made in the LORD directory
// `lord_dir` (its journal there), as change_lord_files does first; with
// `dry_run`, only says that there is one (see on_earlier_change_finished).
// Nothing when there is none.
void finish_earlier_change_in(const std::string& lord_dir, bool dry_run);

// Called with the LORD directory each time a run finishes there a change an
// earlier run left (change_lord_files does it first), or a dry run finds
// one it would finish (`dry_run`): the journal's removal alone is a change
// of files, and a command says so. One at a time; null for none.
using EarlierChangeFinished = void (*)(const std::string& lord_dir, bool dry_run);
void on_earlier_change_finished(EarlierChangeFinished tell);
