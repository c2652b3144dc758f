// SPDX-License-Identifier: MIT
#include "files/file_journal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <optional>

#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/dos_path.h"
#include "files/durable_file.h"
#include "files/end_mark.h"
#include "files/journal_record.h"
#include "files/safe_path.h"
#include "process/runtime_error.h"

namespace {

// How many times an edit is stated again because a program that takes no
// lock keeps writing to the file, before the change gives up.
constexpr int kMostRounds = 16;

[[noreturn]] void refuse(const JournalPlace& place, const std::string& why, const Site& where) {
  runtime_error(ERROR_ACCESS_DENIED,
                "cannot finish the change an earlier run left in " + place.shown(place.journal()) +
                    ": " + why,
                where);
}

// One file's part of a change under way: its edit as last journaled, and
// what it is to hold in the end, as decided and with whatever others
// appended since.
struct FileChange {
  FileEdit edit;
  std::string kept;   // bytes others appended since
  bool cut = false;   // another program cut the file at its Ctrl-Z to append
  bool done = false;  // the edit as stated is written
  // How many bytes of an append this run stored where it began, when this
  // run wrote it (-1: not written by this run, or landed elsewhere).
  long stored = -1;
  // What the file is to hold from the edit's offset on, before what others
  // appended: as decided, and as it was before (for a take-back). Kept
  // apart from the edit only once the edit is stated again: until then
  // they are its own after and before.
  std::optional<std::string> target;
  std::optional<std::string> back_to;
};

struct Change {
  std::vector<FileChange> files;
  bool journaled = false;    // a journal of it is in place
  bool unjournaled = false;  // the directory cannot hold one: made without
  // Files of other directories replaced whole with it (the settings): put
  // in place by the caller once the edits are made, and by a run that
  // finishes the change.
  std::vector<ReplacedFile> replaced;
};

Change change_of(std::vector<FileEdit> edits) {
  Change c;
  c.files.resize(edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) c.files[i].edit = std::move(edits[i]);
  return c;
}

const std::string& back_to_of(const Change& c, std::size_t i) {
  return c.files[i].back_to ? *c.files[i].back_to : c.files[i].edit.before;
}

// Before an edit is stated again: what it was to give and what it found,
// kept apart from it.
void keep_ends(Change& c, std::size_t i) {
  hold_after(c.files[i].edit);
  if (!c.files[i].target) c.files[i].target = c.files[i].edit.after;
  if (!c.files[i].back_to) c.files[i].back_to = c.files[i].edit.before;
  c.files[i].edit.edits.clear();  // no longer edits of the bytes it finds
}

bool all_appends(const Change& c) {
  for (const FileChange& f : c.files) {
    if (!f.edit.append) return false;
  }
  return true;
}

// Writes the journal of the change's edits under the temporary name and
// puts it in place in one step, over any journal there. A directory the
// user cannot create names in leaves a change of appends unjournaled.
void write_journal(const JournalPlace& place, Change& c, const Site& where) {
  if (c.unjournaled) return;
  std::vector<const FileEdit*> edits;
  for (FileChange& f : c.files) {
    FileEdit& e = f.edit;
    edits.push_back(&e);
    if (e.dev != 0 || e.ino != 0) continue;  // as its open looked at it
    struct stat st;
    if (const int error = io_stat(e.fd, &st); error != 0) {
      file_fail(error, false, "look at", e.name, where);
    }
    e.dev = st.st_dev;
    e.ino = st.st_ino;
  }
  DurableFile journal(place.directory(), place.journal(), place.temporary(), 0600, true);
  std::deque<std::string> held;
  const int e = journal.stage(encode_journal(edits, c.replaced, &held));
  if (goes_ahead_unjournaled(e, all_appends(c)) && !c.journaled &&
      std::string_view(journal.failed_verb()) == "create") {
    c.unjournaled = true;
    return;
  }
  if (e != 0) file_fail(e, true, journal.failed_verb(), journal.shown_temporary(), where);
  if (const int r = journal.commit(); r != 0) {
    if (std::string_view(journal.failed_verb()) != "rename") c.journaled = true;
    file_fail(r, true, journal.failed_verb(), journal.shown_temporary(), where);
  }
  c.journaled = true;
}

void remove_journal(const JournalPlace& place, const Change& c, const Site& where) {
  if (!c.journaled) return;
  const std::string name = place.shown(place.journal());
  if (const int e = io_unlink_at(place.dir(), place.journal()); e != 0) {
    file_fail(e, true, "erase", name, where);
  }
  if (const int e = directory_sync(place.dir()); e != 0) {
    file_fail(e, true, "write the directory of", name, where);
  }
}

// Where in `tail` an append of `e` begins that was written, wholly or up to
// a page, after bytes another program appended first: its offset in
// `tail`, or nothing when it is nowhere.
std::optional<EditExtent> landed_later(const std::string& tail, const FileEdit& e) {
  if (e.after.empty()) return std::nullopt;
  for (std::size_t p = tail.find(e.after.front(), 1); p != std::string::npos;
       p = tail.find(e.after.front(), p + 1)) {
    const std::string_view rest = std::string_view(tail).substr(p);
    if (written_to_a_page(rest, e.after, e.at + static_cast<off_t>(p)) > 0) return EditExtent{p};
  }
  return std::nullopt;
}

// How far file `i` got, and what others appended behind: the bytes
// appended since the edit was last stated, added to c.kept. A program that
// appended as LORD does cut the file at its Ctrl-Z first: c.cut says so,
// and the change is then to end as such an append would have left it.
int catch_up(Change& c, std::size_t i, std::string* tail, bool* explained) {
  hold_after(c.files[i].edit);  // what it is told from
  const FileEdit& e = c.files[i].edit;
  off_t size = 0;
  if (const int error = io_size(e.fd, &size); error != 0) return error;
  *explained = false;
  if (size < e.at) return 0;  // cut short of the edit by another program
  if (const int error = read_tail(e.fd, e.at, tail); error != 0) return error;
  std::optional<EditExtent> extent = edit_extent(*tail, e);
  // What this run stored of an append, it knows: a full disk may have
  // stopped it at any byte.
  const long stored = c.files[i].stored;
  if (e.append && stored > 0 && tail->compare(0, stored, e.after, 0, stored) == 0) {
    extent = EditExtent{static_cast<std::size_t>(stored)};
  }
  if (e.append && stored < 0 && extent && extent->extent == 0 && e.before.empty()) {
    // Not begun where it was stated; but a program that takes no lock may
    // have appended in the instant before the append, which then went to
    // the true end behind its bytes, and the run was killed before its
    // journal said so: the lines are found where they landed, and that
    // program's bytes before them stay where they are.
    if (const std::optional<EditExtent> landed = landed_later(*tail, e)) {
      c.files[i].edit.at += static_cast<off_t>(landed->extent);
      tail->erase(0, landed->extent);
      extent = EditExtent{written_to_a_page(*tail, e.after, c.files[i].edit.at)};
    }
  }
  *explained = extent.has_value();
  if (!extent) return 0;
  if (extent->cut) c.files[i].cut = true;
  c.files[i].kept += tail->substr(extent->extent);
  return 0;
}

// What a file is to hold: `target` (as decided, or as before), cut as an
// append by LORD's rule cuts it where another program appended that way,
// then what others appended.
std::string ending(const Change& c, std::size_t i, const std::string& target) {
  return (c.files[i].cut ? cut_for_append(target) : target) + c.files[i].kept;
}

[[noreturn]] void kept_changing(const std::string& name, const Site& where) {
  runtime_error(ERROR_LOCK_VIOLATION,
                "cannot write " + name +
                    ": it kept changing while the change was made (another program writes to it "
                    "without taking its lock); nothing of the change is kept",
                where);
}

// States a rewrite again on what the file holds now, after a program that
// takes no lock appended behind it.
void state_rewrite_again(Change& c, std::size_t i, const Site& where) {
  keep_ends(c, i);
  std::string tail;
  bool explained = false;
  if (const int error = catch_up(c, i, &tail, &explained); error != 0) {
    file_fail(error, false, "read", c.files[i].edit.name, where);
  }
  if (!explained) {
    // Not appended to but rewritten, by a program that ignores the lock.
    runtime_error(ERROR_LOCK_VIOLATION,
                  "cannot write " + c.files[i].edit.name +
                      ": another program changed it without taking its lock",
                  where);
  }
  c.files[i].edit.before = std::move(tail);
  c.files[i].edit.after = ending(c, i, *c.files[i].target);
}

// Whether the file of an append over a Ctrl-Z tail still holds that tail,
// with only bytes appended behind it since.
bool only_appended_behind(const FileEdit& e) {
  if (e.before.empty()) return false;
  std::string tail;
  if (read_tail(e.fd, e.at, &tail) != 0) return false;
  return tail.size() > e.before.size() && tail.compare(0, e.before.size(), e.before) == 0;
}

// Where an append landed after another program's bytes: if their last
// line has no end, the lines are given one in front (written over their
// own bytes as a rewrite), as they would have had at the file's end.
bool lands_after_an_open_line(Change& c, std::size_t i, const Site& where) {
  FileEdit& e = c.files[i].edit;
  if (e.at == 0) return false;
  std::string last;
  if (const int error = io_read_at(e.fd, e.at - 1, 1, &last); error != 0) {
    file_fail(error, false, "read", e.name, where);
  }
  if (last.empty() || ends_a_line(last[0])) return false;
  keep_ends(c, i);
  e.append = false;
  e.before = e.after;
  e.after = "\r\n" + e.after;
  // Taken back, it is as it was before the append: its Ctrl-Z tail, if it
  // had one, put back (keep_ends kept it).
  c.files[i].target = e.after;
  c.files[i].stored = -1;
  return true;
}

// How one file's edit went in a round of write_edits.
enum class Round {
  Done,           // written where the journal says
  DoneElsewhere,  // written, an append that landed elsewhere: the journal is to say where
  StatedAgain,    // not written as stated: stated again, to be journaled and written
};

// States again an edit a program that takes no lock wrote over meanwhile.
void state_moved_again(Change& c, std::size_t i, const Site& where) {
  FileChange& f = c.files[i];
  FileEdit& e = f.edit;
  if (e.append && !only_appended_behind(e)) {
    // Rewritten meanwhile: the lines go to the file's end as it now
    // stands, by the Ctrl-Z rule.
    if (const int error = state_append(e.fd, e.name, e.lines, &e); error != 0) {
      file_fail(error, false, "read", e.name, where);
    }
    f.target = e.after;
    f.back_to = e.before;
  } else {
    // Appended to behind the Ctrl-Z tail the lines are to replace (or
    // behind a rewrite's bytes): what was appended is kept, moved down
    // behind them.
    e.append = false;
    state_rewrite_again(c, i, where);
  }
}

// Writes file `i`'s edit, in round `round` of write_edits.
Round write_one(Change& c, std::size_t i, int round, const Site& where) {
  FileChange& f = c.files[i];
  FileEdit& e = f.edit;
  EditWritten w;
  const int error = write_edit(e, &w);
  const bool landed_elsewhere = e.append && w.landed >= 0 && w.landed != e.at;
  if (landed_elsewhere) {
    // Another program wrote between the look and the append, which went
    // to the true end behind its bytes: the edit is where they landed.
    keep_ends(c, i);
    e.at = w.landed;
    e.before.clear();
    f.back_to->clear();
  }
  if (e.append && (w.writing || w.stored > 0)) {
    f.stored = w.landed >= 0 || w.stored == 0 ? static_cast<long>(w.stored) : -1;
  }
  if (error != 0) file_fail(error, w.writing, w.writing ? "write" : "read", e.name, where);
  if (w.moved) {
    if (round == kMostRounds) kept_changing(e.name, where);
    state_moved_again(c, i, where);
    return Round::StatedAgain;
  }
  // Landed where it was stated (after a Ctrl-Z tail's cut, too), with no
  // line end put in front: another program may have rewritten the file to
  // the same length between the look and the write, its last line now
  // without its end.
  const bool unended = e.append && w.landed == e.at && e.after == e.lines;
  if ((landed_elsewhere || unended) && lands_after_an_open_line(c, i, where)) {
    return Round::StatedAgain;
  }
  f.done = true;
  return landed_elsewhere ? Round::DoneElsewhere : Round::Done;
}

// Journals the change and writes it, stating an edit again (journaled
// again) when a program that takes no lock wrote to its file meanwhile.
// Each file's target gives its bytes as decided; its kept bytes go behind
// them. An append is stated again at the file's end as it stands.
void write_edits(const JournalPlace& place, Change& c, const Site& where) {
  bool restated = true;
  for (int round = 1;; ++round) {
    if (restated) write_journal(place, c, where);
    restated = false;
    bool pending = false;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      if (c.files[i].done) continue;
      const Round r = write_one(c, i, round, where);
      pending = pending || r == Round::StatedAgain;
      restated = restated || r != Round::Done;  // the journal says where, or what now
    }
    if (!pending) break;
  }
  if (restated) write_journal(place, c, where);
}

// Takes back an append that nothing stands behind: the file cut where the
// append began and its Ctrl-Z tail put back, in the room the append took.
// Each instant of it is one the journal in place accounts for. False when
// that cannot be done so.
bool cut_back(const FileEdit& e, const std::string& tail) {
  if (!e.append || tail.size() > e.after.size() || e.after.substr(0, tail.size()) != tail) {
    return false;
  }
  if (io_truncate(e.fd, e.at) != 0) return false;
  std::size_t stored = 0;
  if (io_append(e.fd, e.before, &stored) != 0) return false;
  return io_sync(e.fd) == 0;
}

// Takes back a rewrite that nothing stands behind, in the room the file
// holds and with no new journal: a file grown is cut back to its old
// length, then its old bytes are written back over the new ones a page at
// a time, from the last page to the first. Each instant is one the journal
// in place accounts for (written up to where the old bytes begin again),
// and nothing needs a byte of space the file does not hold: so a rewrite
// that filled the disk is taken back all the same. False when that cannot
// be done so (a file cut shorter than its old bytes).
bool put_back_in_place(const FileEdit& e, const std::string& tail) {
  if (e.append) return false;
  const std::string& before = e.before;
  const std::size_t written = common_prefix(tail, e.after);
  std::size_t upto = std::min(written, before.size());
  if (tail.size() > before.size()) {
    if (written < tail.size()) return false;  // not the new bytes, grown
    if (io_truncate(e.fd, e.at + static_cast<off_t>(before.size())) != 0) return false;
  } else if (tail.size() < before.size() ||
             tail.compare(upto, std::string::npos, before, upto, std::string::npos) != 0) {
    return false;
  }
  const std::size_t from = common_prefix(tail, before);
  while (upto > from) {
    const off_t end = e.at + static_cast<off_t>(upto);
    const off_t page = std::max((end - 1) / kPage * kPage, e.at + static_cast<off_t>(from));
    const std::size_t start = static_cast<std::size_t>(page - e.at);
    if (io_write_at(e.fd, page, std::string_view(before).substr(start, upto - start)) != 0) {
      return false;
    }
    upto = start;
  }
  return io_sync(e.fd) == 0;
}

// Puts each file back as it was before the change, keeping what others
// appended, on the way out of a failure: never ends the program. Should it
// fail, the journal in place (the change's, or this take-back's) tells the
// next run how to finish. A file another program has rewritten meanwhile
// is left as that program wrote it.
void take_back(const JournalPlace& place, Change& c) {
  const OnTheWayOut way_out;
  std::vector<FileEdit> back;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    std::string tail;
    bool explained = false;
    if (catch_up(c, i, &tail, &explained) != 0) {
      runtime_note("cannot take back the change to " + c.files[i].edit.name +
                   "; the next run finishes it");
      return;
    }
    if (!explained) {
      // Rewritten by a program that ignores the lock: what it holds is that
      // program's now, and is left as it is.
      runtime_note("left " + c.files[i].edit.name + " as another program rewrote it");
      continue;
    }
    const FileEdit& e = c.files[i].edit;
    const std::string target = ending(c, i, back_to_of(c, i));
    if (tail == target) continue;  // not begun
    if (c.files[i].kept.empty() && !c.files[i].cut && cut_back(e, tail)) continue;
    if (c.files[i].kept.empty() && !c.files[i].cut && !c.files[i].back_to &&
        put_back_in_place(e, tail))
      continue;
    back.push_back(rewrite_edit(e.fd, e.name, e.at, tail, target));
  }
  try {
    if (!back.empty()) {
      Change undo = change_of(back);
      undo.unjournaled = c.unjournaled;
      undo.journaled = c.journaled;
      write_edits(place, undo, Site::current());
    }
    remove_journal(place, c, Site::current());
  } catch (const ProgramExit& failed) {
    runtime_note("cannot take back the change: " + failed.detail + "; the next run finishes it");
  }
}

// Ends the change where the name of the file `e` was written to no longer
// leads to it: a program that writes as editors do put a new file in its
// place, and the lines written went into a file no name leads to any more.
// A failed look is a read's failure.
void refuse_if_replaced(const FileEdit& e, const Site& where) {
  struct stat written;
  if (const int error = io_stat(e.fd, &written); error != 0) {
    file_fail(error, false, "look at", e.name, where);
  }
  // A file renamed over has lost its one name; a file of one name that
  // still has it is where it was. Only a file of several names is looked
  // up again by its name.
  bool named = written.st_nlink == 1;
  if (written.st_nlink > 1) {
    // Looked up through a place only (O_PATH): closing another descriptor
    // of a file open for reading would let go of the locks held on it.
    const FoundName found = find_dos_name(e.name);
    if (found.dos_error != 0)
      file_fail_with(found.dos_error, found.cause, "open", e.name, "", where);
    struct stat now;
    const int error = found.dir ? io_look_at(found.dir->fd(), found.last, true, &now) : ENOENT;
    if (error != 0 && error != ENOENT) file_fail(error, false, "look at", e.name, where);
    if (error == 0) named = now.st_dev == written.st_dev && now.st_ino == written.st_ino;
  }
  if (named) return;
  runtime_error(ERROR_LOCK_VIOLATION,
                "cannot write " + e.name +
                    ": another program put a new file in its place while the change was made "
                    "(without taking its lock); nothing of the change is kept",
                where);
}

// The user who owns the journal this user cannot read, as a name if the
// host knows one.
std::string owner_of(const JournalPlace& place) {
  struct stat st;
  if (io_look_at(place.dir(), place.journal(), false, &st) != 0) return "the user who owns it";
  if (const passwd* pw = ::getpwuid(st.st_uid); pw != nullptr && pw->pw_name != nullptr) {
    return std::string(pw->pw_name) + " (uid " + std::to_string(st.st_uid) + ")";
  }
  return "uid " + std::to_string(st.st_uid);
}

// The trusted journal's records, or nothing when there is no journal.
std::optional<JournalRecords> read_journal(const JournalPlace& place, const Site& where) {
  int fd;
  const int e = io_open_at(place.dir(), place.journal(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, &fd);
  if (e == ENOENT) return std::nullopt;
  if (e == ELOOP) refuse(place, "it is a link", where);
  if (e == EACCES) {
    // A run of another user's (root's, as a rule) was killed while it
    // changed the files: only that user can finish it.
    runtime_error_on(ERROR_ACCESS_DENIED, place.shown(place.journal()),
                     "a change an earlier run left is pending in " + place.shown(place.journal()) +
                         ", which this user cannot read: run the installer as " + owner_of(place) +
                         " to finish it",
                     where);
  }
  if (e != 0) file_fail(e, false, "open", place.shown(place.journal()), where);
  struct stat st;
  int error = io_stat(fd, &st);
  std::string bytes;
  const bool trusted = error == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       (st.st_mode & 07777) == 0600 && st.st_nlink == 1;
  if (trusted) error = io_read_from(fd, 0, &bytes);
  io_close(fd);  // only read: nothing to lose
  if (error != 0) file_fail(error, false, "read", place.shown(place.journal()), where);
  if (!trusted) {
    refuse(place, "it is not a journal of this user's (a regular file of its own, mode 0600)",
           where);
  }
  std::optional<JournalRecords> records = decode_journal(bytes);
  if (!records) refuse(place, "it is not a whole journal", where);
  return records;
}

// Whether the file `f` names holds its bytes already (a look that fails
// answers no).
bool holds(const ReplacedFile& f) {
  if (f.bytes.empty()) {
    // A copy renamed into place: there under its name.
    const SafeOpen kept = safe_open(exact_names(f.path), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
    if (kept.fd >= 0) io_close(kept.fd);  // only a place
    return kept.fd >= 0;
  }
  const SafeOpen file =
      safe_open(exact_names(f.path), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (file.fd < 0) return false;
  std::string now;
  const bool same =
      S_ISREG(file.st.st_mode) && io_read_from(file.fd, 0, &now) == 0 && now == f.bytes;
  io_close(file.fd);  // only read: nothing to lose
  return same;
}

// Makes the file `f` names hold its bytes, by the durable write, keeping
// the owner of the file it replaces; a copy a killed run left staged under
// its temporary name goes. A file that holds them already (the killed run
// had put it in place) is left as it is.
void put_in_place(const ReplacedFile& f, const Site& where) {
  const CheckedDirectory dir(f.path, "open the directory of", where);
  if (f.bytes.empty()) {
    // A staged copy, put in place if it is still there.
    const int e = io_rename_at(dir.fd(), f.temporary, dir.file());
    if (e == ENOENT) return;
    if (e != 0) file_fail(e, true, "rename", dir.shown(f.temporary), where);
    if (const int s = directory_sync(dir.fd()); s != 0) {
      file_fail(s, true, "write the directory of", dir.shown(dir.file()), where);
    }
    return;
  }
  int fd = -1;
  std::string now;
  bool there = false;
  if (io_open_at(dir.fd(), dir.file(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0,
                 &fd) == 0) {
    struct stat st;
    there = io_stat(fd, &st) == 0 && S_ISREG(st.st_mode) && io_read_from(fd, 0, &now) == 0 &&
            now == f.bytes;
    io_close(fd);  // only read: nothing to lose
  }
  if (there) {
    if (const int e = io_unlink_at(dir.fd(), f.temporary); e != 0 && e != ENOENT) {
      file_fail(e, true, "erase", dir.shown(f.temporary), where);
    }
    return;
  }
  DurableFile file(dir, dir.file(), f.temporary, 0666);
  file.keep_ownership();
  if (const int e = file.stage(f.bytes); e != 0) {
    file_fail(e, true, file.failed_verb(), file.shown_temporary(), where);
  }
  if (const int e = file.commit(); e != 0)
    file_fail(e, true, file.failed_verb(), file.shown(), where);
}

}  // namespace

JournalPlace::JournalPlace(std::string_view beside, std::string journal, std::string temporary,
                           Site where)
    : dir_(CheckedDirectory::DirectoryOnly{}, beside, "open the directory of", where),
      journal_(std::move(journal)),
      temporary_(std::move(temporary)) {}

bool goes_ahead_unjournaled(int error, bool only_appends) {
  return only_appends && (error == EACCES || error == EPERM);
}

bool journaled_change(const JournalPlace& place, std::vector<FileEdit> edits, Site where,
                      const std::function<void()>& written,
                      const std::vector<ReplacedFile>& replaced) {
  std::erase_if(edits, [](const FileEdit& e) { return !e.changes(); });
  if (edits.empty()) {
    if (written) written();
    return false;
  }
  Change c = change_of(std::move(edits));
  c.replaced = replaced;
  try {
    write_edits(place, c, where);
    for (const FileChange& f : c.files) refuse_if_replaced(f.edit, where);
  } catch (...) {
    // Until the journal is in place the files are as they were, unless the
    // directory holds none.
    if (c.journaled || c.unjournaled) take_back(place, c);
    throw;
  }
  // Every file holds its new bytes on the disk: from here on a failure
  // keeps them. A failure of the change made final beside them removes the
  // journal all the same, on its way out: the next run may not know where
  // these files are (the settings that would tell it are what failed).
  // Where that change is files replaced whole that are not in place (their
  // rename failed), the edits are taken back instead, so that the files
  // and those beside them stay together.
  if (written) {
    try {
      written();
    } catch (...) {
      const OnTheWayOut way_out;
      const bool parted = std::any_of(c.replaced.begin(), c.replaced.end(),
                                      [](const ReplacedFile& f) { return !holds(f); });
      if (parted) {
        take_back(place, c);
        throw;
      }
      try {
        remove_journal(place, c, where);
      } catch (const ProgramExit& failed) {
        runtime_note("cannot remove the journal of the change made: " + failed.detail +
                     "; the next run removes it");
      }
      throw;
    }
  }
  remove_journal(place, c, where);
  return c.unjournaled;
}

bool journal_present(const JournalPlace& place, Site where) {
  return read_journal(place, where).has_value();
}

bool name_present_beside(const JournalPlace& place, const std::string& name) {
  int fd = -1;
  // Only its place is opened, never the file: a failure other than its
  // absence leaves the name to the look by the rules for files.
  if (const int e = io_open_at(place.dir(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0, &fd);
      e != 0) {
    return e != ENOENT;
  }
  io_close(fd);  // only looked at
  return true;
}

std::optional<PendingChange> journal_pending(const JournalPlace& place,
                                             const std::vector<JournalFile>& files, Site where) {
  const std::optional<JournalRecords> records = read_journal(place, where);
  if (!records) return std::nullopt;
  std::vector<FileEdit> edits;
  for (const FileEdit& r : records->edits) {
    const JournalFile* file = nullptr;
    for (const JournalFile& f : files) {
      struct stat st;
      if (const int e = io_stat(f.fd, &st); e != 0) file_fail(e, false, "look at", f.name, where);
      if (st.st_dev == r.dev && st.st_ino == r.ino) file = &f;
    }
    if (file == nullptr) refuse(place, "it names files other than those beside it", where);
    FileEdit named = r;
    named.fd = file->fd;
    named.name = file->name;
    Change found = change_of({named});
    std::string tail;
    bool explained = false;
    if (const int e = catch_up(found, 0, &tail, &explained); e != 0) {
      file_fail(e, false, "read", file->name, where);
    }
    if (!explained) refuse(place, file->name + " has been changed since by another program", where);
    // What is left to write is written over the file from the edit's
    // offset (where it landed, for an append), whatever way the edit was
    // first written.
    edits.push_back(rewrite_edit(file->fd, file->name, found.files[0].edit.at, tail,
                                 ending(found, 0, r.after)));
  }
  std::erase_if(edits, [](const FileEdit& e) { return !e.changes(); });
  return PendingChange{std::move(edits), records->replaced};
}

bool journal_finish(const JournalPlace& place, const std::vector<JournalFile>& files, Site where) {
  std::optional<PendingChange> pending = journal_pending(place, files, where);
  if (!pending) return false;
  // Finished as any change is made, journaled (the new journal takes the
  // old one's place in one step), but never taken back: on a failure the
  // journal in place still leads to the finished change. The files it
  // replaces whole are put in place last, as the change's own run does.
  Change c = change_of(std::move(pending->edits));
  c.replaced = std::move(pending->replaced);
  c.journaled = true;  // the old one, until the new one takes its place
  if (!c.files.empty()) write_edits(place, c, where);
  for (const ReplacedFile& f : c.replaced) put_in_place(f, where);
  remove_journal(place, c, where);
  return true;
}
