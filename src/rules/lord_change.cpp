// SPDX-License-Identifier: MIT
#include "rules/lord_change.h"

#include <algorithm>
#include <optional>

#include "files/backup_copy.h"
#include "files/dos_error.h"
#include "files/end_mark.h"
#include "files/file_exists.h"
#include "files/file_journal.h"
#include "files/file_names.h"
#include "files/text_file.h"
#include "files/whole_file.h"
#include "process/runtime_error.h"
#include "rules/lord_files.h"
#include "rules/settings_file.h"

namespace {

// How many journals left by killed runs one run finishes before it gives
// up on getting to the files (each needs another run to have died there).
constexpr int kMostJournals = 4;

EarlierChangeFinished told = nullptr;

struct LordFiles {
  TextFile registry;
  TextFile log;
  bool log_open = false;
};

JournalPlace lord_journal_place(const std::string& lord_dir) {
  return JournalPlace(lord_dir + LORD_REGISTRY_FILE, LORD_JOURNAL_FILE, LORD_JOURNAL_TEMPORARY);
}

void refuse_one_file_under_two_names(const LordFiles& files) {
  // Two names for one file (a link between them): writing the second would
  // cut or follow the first's new lines.
  if (files.log_open && text_same_file(files.registry, files.log)) {
    runtime_error_on(ERROR_ACCESS_DENIED, files.log.name,
                     "cannot open " + files.log.name + " for appending: it is " +
                         files.registry.name + " under another name");
  }
}

// Takes over the file the caller opened ahead (`ahead`, where given)
// where it is `f` open with `mode`: true then.
bool take_ahead(TextFile& f, TextFile* ahead, FileMode mode) {
  if (ahead == nullptr || ahead->mode != mode || ahead->name != f.name) return false;
  text_take(f, *ahead);
  return true;
}

TextFile* ahead_registry(LordFilesAhead* ahead) {
  return ahead != nullptr ? &ahead->registry : nullptr;
}

TextFile* ahead_log(LordFilesAhead* ahead) {
  return ahead != nullptr ? &ahead->log : nullptr;
}

// Closes what the caller opened ahead and the change has not taken over,
// before the change opens files of its own: none of it was written.
void drop_ahead(LordFilesAhead* ahead) {
  if (ahead == nullptr) return;
  for (TextFile* f : {&ahead->registry, &ahead->log}) {
    if (f->fd >= 0) text_bind(*f, f->name);
  }
}

// Opened for reading, each under a shared lock, or for changing in place,
// each under an exclusive one; the registry first, always, so that its lock
// is the one every change holds. `rewrite`: the change decided so far
// rewrites the registry rather than appending to it (for the message of a
// refused open). Files the caller opened ahead for reading are taken over.
void open_lord_files(LordFiles& files, const std::string& lord_dir, bool with_log, bool change,
                     bool rewrite = false, LordFilesAhead* ahead = nullptr) {
  text_bind(files.registry, lord_dir + LORD_REGISTRY_FILE);
  text_bind(files.log, lord_dir + LORD_LOG_FILE);
  const bool registry_taken =
      !change && take_ahead(files.registry, ahead_registry(ahead), FileMode::Read);
  const bool log_taken =
      !change && with_log && take_ahead(files.log, ahead_log(ahead), FileMode::Read);
  // The rest before any lock is taken: closing a file lets go of every
  // lock this process holds on it, through any descriptor.
  drop_ahead(ahead);
  if (change) {
    if (rewrite) {
      text_open_rewrite(files.registry);
    } else {
      text_open_change(files.registry);
    }
  } else {
    if (!registry_taken) text_open_read(files.registry);
    text_lock(files.registry);
  }
  files.log_open = with_log;
  if (!with_log) return;
  if (change) {
    text_open_change(files.log);
  } else {
    if (!log_taken) text_open_read(files.log);
    text_lock(files.log);
  }
  refuse_one_file_under_two_names(files);
}

// Opened for changing in place where both can be at once (see
// text_open_change_at_once), those the caller opened ahead for writing
// taken over; false, neither left open, where they cannot (one the caller
// could open only for reading is left to the look that follows).
bool open_lord_files_at_once(LordFiles& files, const std::string& lord_dir, bool with_log,
                             LordFilesAhead* ahead) {
  text_bind(files.registry, lord_dir + LORD_REGISTRY_FILE);
  text_bind(files.log, lord_dir + LORD_LOG_FILE);
  if (ahead != nullptr &&
      (ahead->registry.mode == FileMode::Read || (with_log && ahead->log.mode == FileMode::Read))) {
    return false;
  }
  take_ahead(files.registry, ahead_registry(ahead), FileMode::Write);
  if (with_log) take_ahead(files.log, ahead_log(ahead), FileMode::Write);
  drop_ahead(ahead);  // the rest, before any lock is taken (see open_lord_files)
  if (!text_open_change_at_once(files.registry)) {
    text_bind(files.log, files.log.name);  // closed: nothing was written
    return false;
  }
  if (with_log && !text_open_change_at_once(files.log)) {
    text_bind(files.registry, files.registry.name);
    return false;
  }
  files.log_open = with_log;
  refuse_one_file_under_two_names(files);
  return true;
}

void close_lord_files(LordFiles& files) {
  text_close(files.registry);
  if (files.log_open) text_close(files.log);
  files.log_open = false;
}

// Finishes a change a killed run left half made, under the exclusive locks
// of both files (the log only when it is there: a journal that names it
// finds it missing and is refused).
void finish_earlier_change(const std::string& lord_dir) {
  const JournalPlace place = lord_journal_place(lord_dir);
  if (!journal_present(place)) return;
  LordFiles files;
  open_lord_files(files, lord_dir, file_exists(lord_dir + LORD_LOG_FILE), true);
  std::vector<JournalFile> named = {{files.registry.fd, files.registry.name}};
  if (files.log_open) named.push_back({files.log.fd, files.log.name});
  // The change it finishes may put settings in place.
  forget_settings_missing();
  const bool finished = journal_finish(place, named);
  close_lord_files(files);
  if (finished && told != nullptr) told(lord_dir, false);
}

// A journal a killed run was still writing, found under the locks of
// LORD's files (no run writes one then): it was never put in place, so
// nothing it says was begun, and it goes; and so does a backup's copy
// staged for a change whose journal never came. Each is looked for by
// the one name this program writes it under, and only where that is there
// by the rules for files' names.
void clear_unfinished_journal(const std::string& lord_dir, const JournalPlace& place) {
  for (const char* name : {LORD_JOURNAL_TEMPORARY, BACKUP_TEMPORARY}) {
    if (!name_present_beside(place, name)) continue;
    const std::string copy = lord_dir + name;
    if (file_exists(copy, UnsafeProbe::AnswersNotFound)) file_clear_stale(copy);
  }
}

// How open_without_journal opens LORD's files: as open_lord_files does,
// for reading or for a change, or for a change at once where both can be.
enum class Opening { Read, Change, ChangeAtOnce };

// Opens LORD's files as `opening` says, and `place`, their journal's, with
// no journal there: one found under their locks is a killed run's, and is
// finished first. False only for Opening::ChangeAtOnce, where the files
// could not be opened so, nothing then left open.
bool open_without_journal(LordFiles& files, std::optional<JournalPlace>& place,
                          const std::string& lord_dir, bool with_log, Opening opening,
                          bool rewrite = false, LordFilesAhead* ahead = nullptr) {
  for (int found = 0;; ++found) {
    if (opening == Opening::ChangeAtOnce) {
      if (!open_lord_files_at_once(files, lord_dir, with_log, ahead)) return false;
    } else {
      open_lord_files(files, lord_dir, with_log, opening == Opening::Change, rewrite, ahead);
    }
    ahead = nullptr;  // taken over, or closed
    place.emplace(lord_dir + LORD_REGISTRY_FILE, LORD_JOURNAL_FILE, LORD_JOURNAL_TEMPORARY);
    if (!journal_present(*place)) {
      // Looked for once a run: by the first look at the files, at once
      // for a change or by a look before one, or by a run that only looks.
      if (opening != Opening::Change) clear_unfinished_journal(lord_dir, *place);
      return true;
    }
    if (found == kMostJournals) {
      runtime_error(ERROR_LOCK_VIOLATION, "cannot change " + files.registry.name +
                                              ": runs of this program keep dying in it");
    }
    place.reset();
    close_lord_files(files);
    finish_earlier_change(lord_dir);
  }
}

LordFilesSeen read_seen(LordFiles& files, bool uses_log) {
  LordFilesSeen seen;
  seen.registry = text_read_all(files.registry);
  if (uses_log) {
    FileTail tail = text_read_tail(files.log, APPEND_WINDOW + 1);
    seen.log_read = true;
    seen.log_size = tail.size;
    seen.log_tail = std::move(tail.bytes);
  }
  return seen;
}

// The files of a dry run seen as finishing `edit`, the pending change's
// edit of one of them, would leave them.
void foresee_registry(const FileEdit& edit, LordFilesSeen& seen) {
  PendingPart part{0, std::move(seen.registry),
                   ByteEdit{static_cast<std::size_t>(edit.at), 0, edit.after}};
  part.edit.to = part.now.size();
  seen.registry = apply_edits(part.now, {part.edit});
  seen.registry_pending = std::move(part);
}

void foresee_log(const FileEdit& edit, TextFile& log, LordFilesSeen& seen) {
  // From far enough back that the log's last bytes after the finishing
  // can be told, as an append looks at them.
  const std::uint64_t at = std::min<std::uint64_t>(edit.at, seen.log_size);
  const std::uint64_t from = at > APPEND_WINDOW + 1 ? at - (APPEND_WINDOW + 1) : 0;
  FileTail now = text_read_tail(log, seen.log_size - from);
  PendingPart part{from, std::move(now.bytes), ByteEdit{at - from, 0, edit.after}};
  part.edit.to = part.now.size();
  const std::string after = apply_edits(part.now, {part.edit});
  seen.log_size = from + after.size();
  seen.log_tail = after.substr(after.size() - std::min(after.size(), APPEND_WINDOW + 1));
  seen.log_pending = std::move(part);
}

// What a dry run looks at: the files under shared locks, as they stand, or
// as finishing a change a killed run left would leave them, foreseen and
// not made (its journal is read, nothing is written).
LordFilesSeen foresee(const LordChangeRequest& request) {
  LordFiles files;
  const std::string& dir = request.lord_dir;
  // The journal may name the log though the change does not use it.
  open_lord_files(files, dir, request.uses_log || file_exists(dir + LORD_LOG_FILE), false);
  std::vector<JournalFile> named = {{files.registry.fd, files.registry.name}};
  if (files.log_open) named.push_back({files.log.fd, files.log.name});
  const std::optional<PendingChange> pending = journal_pending(lord_journal_place(dir), named);
  LordFilesSeen seen = read_seen(files, request.uses_log);
  if (pending) {
    seen.pending = true;
    // The settings the change puts in place are those the real run reads.
    for (const ReplacedFile& f : pending->replaced) foresee_settings(f);
    for (const FileEdit& e : pending->edits) {
      if (e.fd == files.registry.fd) foresee_registry(e, seen);
      if (files.log_open && e.fd == files.log.fd && request.uses_log)
        foresee_log(e, files.log, seen);
    }
  }
  close_lord_files(files);
  if (pending && told != nullptr) told(dir, true);
  return seen;
}

LordFilesSeen look(const LordChangeRequest& request) {
  if (request.dry_run) {
    drop_ahead(request.ahead);
    return foresee(request);
  }
  LordFiles files;
  std::optional<JournalPlace> place;
  open_without_journal(files, place, request.lord_dir, request.uses_log, Opening::Read, false,
                       request.ahead);
  LordFilesSeen seen = read_seen(files, request.uses_log);
  close_lord_files(files);
  return seen;
}

// The file layer's edits of the change, each bound to its file as its
// open looked at it, for the journal to name. A planned rewrite of
// 3RDPARTY.DAT is stated on its bytes, read under the lock, handed on
// rather than copied: seen.registry is then empty.
std::vector<FileEdit> edits_of(const LordFiles& files, LordFilesSeen& seen,
                               const LordChange& change) {
  std::vector<FileEdit> edits;
  auto bind = [&edits](FileEdit e, const TextFile& f) -> FileEdit& {
    e.fd = f.fd;
    e.name = f.name;
    e.dev = f.dev;
    e.ino = f.ino;
    return edits.emplace_back(std::move(e));
  };
  if (change.registry) {
    FileEdit& e = bind(*change.registry, files.registry);
    if (!e.append) {
      state_rewrite(e, std::move(seen.registry));
      seen.registry.clear();
    }
  }
  if (change.log) bind(*change.log, files.log);
  return edits;
}

}  // namespace

void finish_earlier_change_in(const std::string& lord_dir, bool dry_run) {
  if (!dry_run) {
    LordFiles files;
    std::optional<JournalPlace> place;
    open_without_journal(files, place, lord_dir, false, Opening::Read);
    close_lord_files(files);
    return;
  }
  if (!journal_present(lord_journal_place(lord_dir))) return;
  LordChangeRequest request;
  request.lord_dir = lord_dir;
  request.uses_log = false;
  request.dry_run = true;
  foresee(request);
}

void on_earlier_change_finished(EarlierChangeFinished tell) {
  told = tell;
}

LordChangeMade change_lord_files(const LordChangeRequest& request, const LordDecision& decide) {
  LordChangeMade made;
  LordFiles files;
  std::optional<JournalPlace> place;
  // Where the files can be opened for the change at once, what they hold
  // is decided on once, under the exclusive locks; otherwise under shared
  // locks first, and again under the exclusive ones.
  bool open = request.first_open == FirstOpen::ChangeWherePossible && !request.dry_run &&
              open_without_journal(files, place, request.lord_dir, request.uses_log,
                                   Opening::ChangeAtOnce, false, request.ahead);
  if (!open && (request.first_open != FirstOpen::Change || request.dry_run)) {
    made.seen = look(request);
    made.change = decide(made.seen);
    if (request.dry_run) return made;
    if (made.change.empty()) {
      if (request.once_written) request.once_written();
      return made;
    }
  }

  // Both files are opened, and locked, before either is written, and
  // neither lock is let go before both hold their new bytes on the disk;
  // the change is journaled beside them, so that a run killed on the way
  // is finished by the next.
  if (!open) {
    drop_ahead(request.ahead);
    open_without_journal(files, place, request.lord_dir, request.uses_log, Opening::Change,
                         made.change.rewrites());
  }
  // Another program may have changed them between the look and the locks.
  made.seen = read_seen(files, request.uses_log);
  made.change = decide(made.seen);
  if (open && made.change.empty()) {
    close_lord_files(files);
    if (request.once_written) request.once_written();
    return made;
  }
  if (made.change.log && !request.uses_log) {
    runtime_error_on(
        ERROR_FILE_NOT_OPEN, request.lord_dir + LORD_LOG_FILE,
        "cannot write " + request.lord_dir + LORD_LOG_FILE + ": it was not opened for the change");
  }
  std::vector<ReplacedFile> replaced = request.replaced;
  if (made.change.rewrites() && request.before_rewrite) {
    if (std::optional<ReplacedFile> copy = request.before_rewrite(made.seen.registry)) {
      replaced.push_back(std::move(*copy));
    }
  }
  made.unjournaled = journaled_change(*place, edits_of(files, made.seen, made.change),
                                      Site::current(), request.once_written, replaced);
  close_lord_files(files);
  return made;
}
