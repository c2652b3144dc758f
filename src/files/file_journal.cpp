#include "files/file_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/dos_path.h"
#include "files/journal_record.h"
#include "files/safe_path.h"
#include "process/runtime_error.h"

namespace {

// How many times an edit is stated again because a program that takes no
// lock keeps appending, before the change gives up.
constexpr int kMostRounds = 8;

[[noreturn]] void refuse(const JournalPlace& place, const std::string& why, const Site& where) {
  runtime_error(ERROR_ACCESS_DENIED,
                "cannot finish the change an earlier run left in " + place.shown(place.journal()) +
                    ": " + why,
                where);
}

int sync_directory(const JournalPlace& place) {
  const int e = io_sync(place.dir());
  return e == EINVAL ? 0 : e;  // a directory that cannot be synced keeps its own rules
}

// Writes the journal of `edits` under the temporary name and puts it in
// place in one step, over any journal there.
void write_journal(const JournalPlace& place, const std::vector<FileEdit>& edits, bool* in_place,
                   const Site& where) {
  std::vector<JournalRecord> records;
  for (const FileEdit& e : edits) {
    struct stat st;
    if (const int error = io_stat(e.fd, &st); error != 0) {
      file_fail(error, false, "look at", e.name, where);
    }
    records.push_back({st.st_dev, st.st_ino, static_cast<std::uint64_t>(e.at), e.before, e.after});
  }
  const std::string bytes = encode_journal(records);

  const std::string temporary = place.shown(place.temporary());
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd;
  int e = io_open_at(place.dir(), place.temporary(), kCreate, 0600, &fd);
  if (e == EEXIST) {
    // Left by a run killed while writing it: never put in place, so never
    // trusted, and nothing is lost with it.
    io_unlink_at(place.dir(), place.temporary());
    e = io_open_at(place.dir(), place.temporary(), kCreate, 0600, &fd);
  }
  if (e != 0) file_fail(e, true, "create", temporary, where);
  e = io_chmod(fd, 0600);  // whatever the umask
  if (e == 0) e = io_write_at(fd, 0, bytes);
  if (e == 0) e = io_sync(fd);
  if (const int c = io_close(fd); e == 0) e = c;
  if (e == 0 && (e = io_rename_at(place.dir(), place.temporary(), place.journal())) == 0) {
    *in_place = true;
    if ((e = sync_directory(place)) != 0)
      file_fail(e, true, "write the directory of", temporary, where);
    return;
  }
  {
    const OnTheWayOut way_out;
    io_unlink_at(place.dir(), place.temporary());
  }
  file_fail(e, true, "write", temporary, where);
}

void remove_journal(const JournalPlace& place, const Site& where) {
  const std::string name = place.shown(place.journal());
  if (const int e = io_unlink_at(place.dir(), place.journal()); e != 0) {
    file_fail(e, true, "erase", name, where);
  }
  if (const int e = sync_directory(place); e != 0) {
    file_fail(e, true, "write the directory of", name, where);
  }
}

// A change under way: each file's edit as last journaled, and what it is
// to hold in the end, as decided and with whatever others appended since.
struct Change {
  std::vector<FileEdit> stated;
  std::vector<std::string> kept;  // bytes others appended since, each file's
  std::vector<char> cut;          // another program cut the file at its Ctrl-Z to append
  bool journaled = false;         // a journal of it is in place
};

Change change_of(std::vector<FileEdit> edits) {
  Change c;
  c.kept.resize(edits.size());
  c.cut.resize(edits.size());
  c.stated = std::move(edits);
  return c;
}

// How far file `i` got, and what others appended behind: the bytes
// appended since the edit was last stated, added to c.kept. A program that
// appended as LORD does cut the file at its Ctrl-Z first: c.cut says so,
// and the change is then to end as such an append would have left it.
int catch_up(Change& c, std::size_t i, std::string* tail, bool* explained) {
  const FileEdit& e = c.stated[i];
  off_t size = 0;
  if (const int error = io_size(e.fd, &size); error != 0) return error;
  *explained = false;
  if (size < e.at) return 0;  // cut short of the edit by another program
  if (const int error = read_tail(e.fd, e.at, tail); error != 0) return error;
  const std::optional<EditExtent> extent = edit_extent(*tail, e.before, e.after);
  *explained = extent.has_value();
  if (!extent) return 0;
  if (extent->cut) c.cut[i] = true;
  c.kept[i] += tail->substr(extent->extent);
  return 0;
}

// What a file is to hold: `target` (as decided, or as before), cut as an
// append by LORD's rule cuts it where another program appended that way,
// then what others appended.
std::string ending(const Change& c, std::size_t i, const std::string& target) {
  return (c.cut[i] ? cut_for_append(target) : target) + c.kept[i];
}

// Journals the change and writes it, stating it again (journaled again) as
// long as programs that take no lock append meanwhile. `after` gives each
// file's bytes as decided; c.kept goes behind them.
void write_edits(const JournalPlace& place, Change& c, const std::vector<std::string>& after,
                 const Site& where) {
  for (int round = 1;; ++round) {
    write_journal(place, c.stated, &c.journaled, where);
    bool any_moved = false;
    for (const FileEdit& e : c.stated) {
      bool writing = false;
      bool moved = false;
      if (const int error = write_edit(e, &writing, &moved); error != 0) {
        file_fail(error, writing, writing ? "write" : "read", e.name, where);
      }
      any_moved = any_moved || moved;
    }
    if (!any_moved) break;
    if (round == kMostRounds) {
      file_fail_with(ERROR_LOCK_VIOLATION, CAUSE_LOCK_BUSY, "write", c.stated.front().name, "",
                     where);
    }
    for (std::size_t i = 0; i < c.stated.size(); ++i) {
      std::string tail;
      bool explained = false;
      if (const int error = catch_up(c, i, &tail, &explained); error != 0) {
        file_fail(error, false, "read", c.stated[i].name, where);
      }
      if (!explained) {
        // Not appended to but rewritten, by a program that ignores the lock.
        runtime_error(ERROR_LOCK_VIOLATION,
                      "cannot write " + c.stated[i].name +
                          ": another program changed it without taking its lock",
                      where);
      }
      c.stated[i].before = std::move(tail);
      c.stated[i].after = ending(c, i, after[i]);
    }
  }
}

// Puts each file back as it was before the change, keeping what others
// appended, on the way out of a failure: never ends the program. Should it
// fail, the journal in place (the change's, or this take-back's) tells the
// next run how to finish. A file another program has rewritten meanwhile
// is left as that program wrote it.
void take_back(const JournalPlace& place, Change& c, const std::vector<std::string>& before) {
  const OnTheWayOut way_out;
  std::vector<FileEdit> back;
  std::vector<std::string> targets;
  for (std::size_t i = 0; i < c.stated.size(); ++i) {
    std::string tail;
    bool explained = false;
    if (catch_up(c, i, &tail, &explained) != 0) {
      runtime_note("cannot take back the change to " + c.stated[i].name +
                   "; the next run finishes it");
      return;
    }
    if (!explained) {
      // Rewritten by a program that ignores the lock: what it holds is that
      // program's now, and is left as it is.
      runtime_note("left " + c.stated[i].name + " as another program rewrote it");
      continue;
    }
    FileEdit edit{c.stated[i].fd, c.stated[i].name, c.stated[i].at, tail, ending(c, i, before[i])};
    if (!edit.changes()) continue;
    targets.push_back(edit.after);
    back.push_back(std::move(edit));
  }
  try {
    if (!back.empty()) {
      Change undo = change_of(back);
      write_edits(place, undo, targets, Site::current());
    }
    remove_journal(place, Site::current());
  } catch (const ProgramExit& failed) {
    runtime_note("cannot take back the change: " + failed.detail + "; the next run finishes it");
  }
}

// The trusted journal's records, or nothing when there is no journal.
std::optional<std::vector<JournalRecord>> read_journal(const JournalPlace& place,
                                                       const Site& where) {
  int fd;
  const int e = io_open_at(place.dir(), place.journal(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, &fd);
  if (e == ENOENT) return std::nullopt;
  if (e == ELOOP) refuse(place, "it is a link", where);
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
  std::optional<std::vector<JournalRecord>> records = decode_journal(bytes);
  if (!records) refuse(place, "it is not a whole journal", where);
  return records;
}

}  // namespace

JournalPlace::JournalPlace(std::string_view beside, std::string journal, std::string temporary,
                           Site where)
    : journal_(std::move(journal)), temporary_(std::move(temporary)) {
  const HostName h = resolve_dos_name(beside);
  if (h.dos_error != 0)
    file_fail_with(h.dos_error, h.cause, "open the directory of", beside, "", where);
  const auto slash = h.path.find_last_of('/');
  dir_name_ = slash == std::string::npos ? "" : h.path.substr(0, slash + 1);
  const SafeOpen d = safe_open_directory_of(h.path);
  if (d.fd < 0) {
    const int code = d.error < 0                               ? ERROR_ACCESS_DENIED
                     : d.error == ENOENT || d.error == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                               : dos_error_code(d.error, false);
    file_fail_with(code, d.error, "open the directory of", beside, "", where);
  }
  dir_ = d.fd;
}

JournalPlace::~JournalPlace() {
  if (dir_ >= 0) io_close(dir_);  // only read: nothing to lose
}

void journaled_change(const JournalPlace& place, std::vector<FileEdit> edits, Site where,
                      const std::function<void()>& written) {
  std::erase_if(edits, [](const FileEdit& e) { return !e.changes(); });
  if (edits.empty()) {
    if (written) written();
    return;
  }
  std::vector<std::string> before;
  std::vector<std::string> after;
  for (const FileEdit& e : edits) {
    before.push_back(e.before);
    after.push_back(e.after);
  }
  Change c = change_of(std::move(edits));
  try {
    write_edits(place, c, after, where);
  } catch (...) {
    // Until the journal is in place the files are as they were.
    if (c.journaled) take_back(place, c, before);
    throw;
  }
  // Every file holds its new bytes on the disk: from here on a failure
  // keeps them (the next run finds the journal and has nothing to do).
  if (written) written();
  remove_journal(place, where);
}

bool journal_present(const JournalPlace& place, Site where) {
  return read_journal(place, where).has_value();
}

bool journal_finish(const JournalPlace& place, const std::vector<JournalFile>& files, Site where) {
  const std::optional<std::vector<JournalRecord>> records = read_journal(place, where);
  if (!records) return false;
  std::vector<FileEdit> edits;
  for (const JournalRecord& r : *records) {
    const JournalFile* file = nullptr;
    for (const JournalFile& f : files) {
      struct stat st;
      if (const int e = io_stat(f.fd, &st); e != 0) file_fail(e, false, "look at", f.name, where);
      if (st.st_dev == r.dev && st.st_ino == r.ino) file = &f;
    }
    if (file == nullptr) refuse(place, "it names files other than those beside it", where);
    Change found =
        change_of({FileEdit{file->fd, file->name, static_cast<off_t>(r.at), r.before, r.after}});
    std::string tail;
    bool explained = false;
    if (const int e = catch_up(found, 0, &tail, &explained); e != 0) {
      file_fail(e, false, "read", file->name, where);
    }
    if (!explained) refuse(place, file->name + " has been changed since by another program", where);
    edits.push_back(
        FileEdit{file->fd, file->name, found.stated[0].at, tail, ending(found, 0, r.after)});
  }
  // Finished as any change is made, journaled (the new journal takes the
  // old one's place in one step), but never taken back: on a failure the
  // journal in place still leads to the finished change.
  std::erase_if(edits, [](const FileEdit& e) { return !e.changes(); });
  if (edits.empty()) {
    remove_journal(place, where);
  } else {
    std::vector<std::string> after;
    for (const FileEdit& e : edits) after.push_back(e.after);
    Change c = change_of(std::move(edits));
    write_edits(place, c, after, where);
    remove_journal(place, where);
  }
  return true;
}
