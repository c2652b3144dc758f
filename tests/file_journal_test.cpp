// SPDX-License-Identifier: MIT
// Changes journaled beside their files. A child process makes a change and
// is killed outright at each call it makes to the disk in turn (a large
// write first stopped at a page, as the kernel stops one on SIGKILL);
// a node of LORD's then appends a line to each file, taking the lock and
// cutting at a Ctrl-Z as LORD does; then the journal is finished. Both files must stand wholly
// before or wholly after the change, the other program's lines whole behind them. A journal that is
// not this user's own, or names other files, is never replayed.
#include "files/file_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "files/disk.h"
#include "files/text_file.h"
#include "support/child_process.h"
#include "support/failing_disk.h"
#include "support/program_end.h"
#include "support/temp_dir.h"
#include "support/text_file_steps.h"

namespace {

constexpr const char* kJournal = "T.JNL";
constexpr const char* kTemporary = "T.$$$";
constexpr int kKilled = 137;
const std::string kForeign = "  `2NODE2: Barak entered the realm.\r\n";

// Every call to the disk counted; at the chosen one the process ends at
// once, as by SIGKILL. A chosen write first stores `partial` bytes.
class KillingDisk : public HostDisk {
 public:
  KillingDisk(int nth, std::size_t partial) : nth_(nth), partial_(partial) {}
  int calls = 0;
  bool kill_after_rename = false;  // ends the process once a journal is put in place
  // The bytes each write asked to store, by its call's number.
  std::map<int, std::size_t> write_sizes;

  int openat(int d, const char* p, int f, mode_t m) override {
    return due(), HostDisk::openat(d, p, f, m);
  }
  ssize_t read(int fd, void* b, std::size_t n) override { return due(), HostDisk::read(fd, b, n); }
  ssize_t pread(int fd, void* b, std::size_t n, off_t at) override {
    return due(), HostDisk::pread(fd, b, n, at);
  }
  ssize_t pwrite(int fd, const void* b, std::size_t n, off_t at) override {
    write_sizes[calls + 1] = n;
    if (++calls == nth_) {
      if (partial_ > 0 && partial_ < n) HostDisk::pwrite(fd, b, partial_, at);
      ::_exit(kKilled);
    }
    return HostDisk::pwrite(fd, b, n, at);
  }
  ssize_t write(int fd, const void* b, std::size_t n) override {
    write_sizes[calls + 1] = n;
    if (++calls == nth_) {
      if (partial_ > 0 && partial_ < n) HostDisk::write(fd, b, partial_);
      ::_exit(kKilled);
    }
    return HostDisk::write(fd, b, n);
  }
  int set_flags(int fd, int f) override { return due(), HostDisk::set_flags(fd, f); }
  int fsync(int fd) override { return due(), HostDisk::fsync(fd); }
  int ftruncate(int fd, off_t n) override { return due(), HostDisk::ftruncate(fd, n); }
  int fstat(int fd, struct stat* st) override { return due(), HostDisk::fstat(fd, st); }
  int renameat(int d, const char* a, const char* b) override {
    due();
    const int rc = HostDisk::renameat(d, a, b);
    if (kill_after_rename) ::_exit(kKilled);
    return rc;
  }
  int unlinkat(int d, const char* p) override { return due(), HostDisk::unlinkat(d, p); }
  int fchmod(int fd, mode_t m) override { return due(), HostDisk::fchmod(fd, m); }

 private:
  void due() {
    if (++calls == nth_) ::_exit(kKilled);
  }
  int nth_;
  std::size_t partial_;
};

// A program that takes no lock appends `line`.
void append_without_lock(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ::close(fd);
}

std::string lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "C:\\DOORS\\GAME" + std::to_string(i) + "\\GAME.EXE * C:\\LORD\\\r\n`2Game\r\n";
  }
  return text;
}

const std::string kEntry = "/bbs/igm/ORVEK.EXE * /bbs/lord/\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";
const std::string kLonger = "/bbs/doors/orvek/ORVEK.EXE * /bbs/lord/\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";

// A change to A.DAT and B.DAT: each file's whole bytes before and after.
struct Shape {
  const char* name;
  std::string a_before, a_after, b_before, b_after;
  bool a_append = false;  // A's change is an append of what follows its cut bytes
  bool b_append = false;
};

std::size_t common_prefix(const std::string& x, const std::string& y) {
  std::size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  return i;
}

// Two files, A.DAT and B.DAT, in a directory of their own.
struct Files {
  void lay_out(const Shape& s) {
    dir.write("A.DAT", s.a_before);
    dir.write("B.DAT", s.b_before);
    ::unlink((dir / kJournal).c_str());
  }
  // Opens both files for the change and runs `body` on them.
  void with_files(const std::function<void(TextFile&, TextFile&, const JournalPlace&)>& body) {
    TextFile a;
    TextFile b;
    text_bind(a, dir / "A.DAT");
    text_bind(b, dir / "B.DAT");
    text_open_change(a);
    text_open_change(b);
    const JournalPlace place(dir / "A.DAT", kJournal, kTemporary);
    body(a, b, place);
    text_close(a);
    text_close(b);
  }
  void change(const Shape& s) {
    with_files([&](TextFile& a, TextFile& b, const JournalPlace& place) {
      std::vector<FileEdit> edits;
      auto edit = [](TextFile& f, const std::string& before, const std::string& after,
                     bool append) {
        FileEdit e;
        if (append) {
          state_append(f.fd, f.name, after.substr(cut_for_append(before).size()), &e);
          return e;
        }
        const std::size_t at = common_prefix(before, after);
        return rewrite_edit(f.fd, f.name, static_cast<off_t>(at), before.substr(at),
                            after.substr(at));
      };
      edits.push_back(edit(a, s.a_before, s.a_after, s.a_append));
      edits.push_back(edit(b, s.b_before, s.b_after, s.b_append));
      journaled_change(place, edits);
    });
  }
  void finish() {
    with_files([&](TextFile& a, TextFile& b, const JournalPlace& place) {
      journal_finish(place, {{a.fd, a.name}, {b.fd, b.name}});
    });
  }
  TempDir dir;
};

class FileJournalTest : public ::testing::Test, public Files {};

std::vector<Shape> shapes() {
  const std::string big = lines(3000);
  return {
      {"an install: two appends, one over a Ctrl-Z tail", "A\r\n\x1a", "A\r\n" + kEntry, "news\r\n",
       "news\r\n" + kLonger, true, true},
      {"an uninstall: an entry taken out of a large file", "X\r\n" + kEntry + big + "\x1a",
       "X\r\n" + big + "\x1a", "news\r\n", "news\r\n"},
      {"a replacing install: a longer entry and an append", "X\r\n" + kEntry + big,
       "X\r\n" + kLonger + big, "news\r\n\x1a", "news\r\n" + kEntry, false, true},
  };
}

// Each shape of change a case of its own, so that the three sweeps run side
// by side.
class FileJournalKillTest : public ::testing::TestWithParam<std::size_t>, public Files {};

TEST_P(FileJournalKillTest, AKillAtAnyInstantIsFinishedByTheNextRunKeepingLinesAppendedSince) {
  const Shape s = shapes().at(GetParam());
  SCOPED_TRACE(s.name);
  lay_out(s);
  KillingDisk counting(0, 0);
  {
    const DiskInUse use(counting);
    change(s);
  }
  ASSERT_TRUE(dir.read("A.DAT") == s.a_after);
  ASSERT_FALSE(dir.exists(kJournal));
  // Each call in turn, and each large write stopped at every page it
  // spans (a kill at any other call stores nothing first).
  std::vector<std::pair<int, std::size_t>> kills;
  for (int nth = 1; nth <= counting.calls; ++nth) kills.push_back({nth, 0});
  for (const auto& [nth, size] : counting.write_sizes) {
    for (std::size_t page = 4096; page < std::min(size, s.a_after.size()); page += 4096 * 9) {
      kills.push_back({nth, page});
    }
  }
  int changed_part_way = 0;
  for (const auto& [nth, partial] : kills) {
    lay_out(s);
    const int status = run_in_child([&, nth = nth, partial = partial] {
      KillingDisk killing(nth, partial);
      const DiskInUse use(killing);
      change(s);
      return 0;
    });
    ASSERT_EQ(status, kKilled) << "call " << nth;
    changed_part_way += dir.read("A.DAT") != s.a_before && dir.read("A.DAT") != s.a_after;
    for (const char* name : {"A.DAT", "B.DAT"}) {
      node_append(dir / name, kForeign);  // a node of LORD's, taking the lock
    }
    finish();
    // As a node's append by LORD's rule leaves either side of the change.
    auto appended = [](const std::string& bytes) { return cut_for_append(bytes) + kForeign; };
    const std::string a = dir.read("A.DAT");
    const bool after = a == appended(s.a_after);
    EXPECT_TRUE(after || a == appended(s.a_before)) << "call " << nth << ", " << partial;
    EXPECT_TRUE(dir.read("B.DAT") == appended(after ? s.b_after : s.b_before))
        << "call " << nth << ", " << partial;
    EXPECT_FALSE(dir.exists(kJournal));
  }
  // An append is one write of less than a page: no kill stops it part-way.
  if (!s.a_append) {
    EXPECT_GT(changed_part_way, 0) << "no kill stopped the change part-way";
  }
}

// Named by the words before the colon of the shape's name: "an install"
// is AnInstall.
INSTANTIATE_TEST_SUITE_P(EachChange, FileJournalKillTest,
                         ::testing::Range<std::size_t>(0, shapes().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           const std::string name = shapes().at(info.param).name;
                           std::string id;
                           bool upper = true;
                           for (const char c : name.substr(0, name.find(':'))) {
                             if (c == ' ') {
                               upper = true;
                             } else {
                               id += upper ? static_cast<char>(c - 'a' + 'A') : c;
                               upper = false;
                             }
                           }
                           return id;
                         });

// A failure part-way takes the change back: each file holds its old bytes,
// with what a program that takes no lock appended meanwhile still behind
// them, however the failed call fails.
TEST_F(FileJournalTest, AFailureTakesTheChangeBackKeepingLinesAppendedWithoutTheLock) {
  const Shape s = shapes()[1];
  struct Case {
    const char* call;
    int nth;
  } cases[] = {{"pwrite", 2}, {"ftruncate", 1}, {"fsync", 2}, {"fstat", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    lay_out(s);
    FailingDisk failing(c.call, EIO, c.nth);
    failing.before_failing = [&] { append_without_lock(dir / "A.DAT", kForeign); };
    const DiskInUse use(failing);
    EXPECT_NE(quiet_end_status([&] { change(s); }), -1);
    EXPECT_EQ(failing.failed(), 1);
    EXPECT_TRUE(dir.read("A.DAT") == s.a_before + kForeign) << dir.read("A.DAT").size();
    EXPECT_TRUE(dir.read("B.DAT") == s.b_before);
    EXPECT_FALSE(dir.exists(kJournal));
  }
}

// A disk that fills up while A.DAT grows: its write stores what fits in
// the page it ends in, and from then on no file may grow by a byte.
class FillingDisk : public HostDisk {
 public:
  bool full = false;
  int openat(int dir, const char* path, int flags, mode_t mode) override {
    const int fd = HostDisk::openat(dir, path, flags, mode);
    const std::string name = path;
    const bool a = name.size() >= 5 && name.compare(name.size() - 5, 5, "A.DAT") == 0;
    if (fd >= 0 && a && (flags & O_ACCMODE) == O_RDWR) a_ = fd;
    return fd;
  }
  ssize_t pwrite(int fd, const void* b, std::size_t n, off_t at) override {
    return HostDisk::pwrite(fd, b, room(fd, n, at), at);
  }
  ssize_t write(int fd, const void* b, std::size_t n) override {
    const off_t at = HostDisk::lseek(fd, 0, SEEK_CUR);
    return HostDisk::write(fd, b, room(fd, n, at));
  }

 private:
  // How many of `n` bytes written at `at` fit; none is a full disk.
  std::size_t room(int fd, std::size_t n, off_t at) {
    struct stat st {};
    HostDisk::fstat(fd, &st);
    const off_t end = at + static_cast<off_t>(n);
    if (end <= st.st_size) return n;
    if (!full && fd == a_) {
      full = true;
      const off_t page_end = (st.st_size / 4096 + 1) * 4096;
      return std::min(n, static_cast<std::size_t>(std::max<off_t>(page_end - at, 0)));
    }
    if (!full) return n;
    const std::size_t fits = st.st_size > at ? static_cast<std::size_t>(st.st_size - at) : 0;
    if (fits == 0) errno = ENOSPC;
    return fits;
  }
  int a_ = -1;
};

// A rewrite that grows across a page on a disk that fills up is taken back
// with no new journal and no new space: another IGM's line is never left
// cut, nor a journal the next run cannot finish.
TEST_F(FileJournalTest, ARewriteThatFillsTheDiskIsTakenBackInTheSpaceItHolds) {
  // A replacing install: a longer entry, the file ending just short of a
  // page, so that it grows across it; and an append over a Ctrl-Z.
  std::string big = lines(3000);
  const std::size_t page = 4096 * (1 + (3 + kEntry.size() + big.size()) / 4096);
  big.append(page - 3 - 3 - kEntry.size() - big.size(), '-');
  big += "\r\n";
  const Shape s{"a replacing install across a page",
                "X\r\n" + kEntry + big,
                "X\r\n" + kLonger + big,
                "news\r\n\x1a",
                "news\r\n" + kEntry,
                false,
                true};
  ASSERT_EQ(s.a_before.size() % 4096, 4096 - 1);
  lay_out(s);
  FillingDisk filling;
  {
    const DiskInUse use(filling);
    EXPECT_EQ(quiet_end_status([&] { change(s); }), 101);
  }
  EXPECT_TRUE(filling.full);
  EXPECT_TRUE(dir.read("A.DAT") == s.a_before) << dir.read("A.DAT").size();
  EXPECT_TRUE(dir.read("B.DAT") == s.b_before);
  EXPECT_FALSE(dir.exists(kJournal));
  EXPECT_FALSE(dir.exists(kTemporary));
}

// What a journal found beside the files must be before it is replayed.
class Planted : public HostDisk {
 public:
  ino_t journal = 0;  // reported as owned by another user
  int fstat(int fd, struct stat* st) override {
    const int rc = HostDisk::fstat(fd, st);
    if (rc == 0 && st->st_ino == journal) st->st_uid = 4242;
    return rc;
  }
};

TEST_F(FileJournalTest, AJournalThatIsNotThisUsersOwnIsNeverReplayed) {
  const Shape s = shapes()[0];
  // A genuine journal: a run killed just after it was put in place.
  auto leave_journal = [&](Files& where) {
    where.lay_out(s);
    ASSERT_EQ(run_in_child([&] {
                KillingDisk killing(0, 0);
                killing.kill_after_rename = true;
                const DiskInUse use(killing);
                where.change(s);
                return 0;
              }),
              kKilled);
    ASSERT_TRUE(where.dir.exists(kJournal));
  };
  const std::string journal = dir / kJournal;
  struct Case {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"owned by another user", [] {}},
      {"mode 0644", [&] { ::chmod(journal.c_str(), 0644); }},
      {"a link",
       [&] {
         ::rename(journal.c_str(), (dir / "ELSEWHERE").c_str());
         ASSERT_EQ(::symlink((dir / "ELSEWHERE").c_str(), journal.c_str()), 0);
       }},
      {"of two names", [&] { ASSERT_EQ(::link(journal.c_str(), (dir / "SECOND").c_str()), 0); }},
      {"cut short", [&] { ASSERT_EQ(::truncate(journal.c_str(), 40), 0); }},
      {"for other files",
       [&] {
         Files other;  // another directory's journal, copied here
         leave_journal(other);
         write_file(journal, other.dir.read(kJournal));
         ::chmod(journal.c_str(), 0600);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    leave_journal(*this);
    ::unlink((dir / "ELSEWHERE").c_str());
    ::unlink((dir / "SECOND").c_str());
    c.plant();
    Planted planted;
    struct stat st {};
    ASSERT_EQ(::lstat(journal.c_str(), &st), 0);
    if (std::string(c.name) == "owned by another user") planted.journal = st.st_ino;
    const DiskInUse use(planted);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(end_status([&] { finish(); }), 5);
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot finish the change an earlier run left in"), std::string::npos)
        << err;
    EXPECT_TRUE(dir.read("A.DAT") == s.a_before);
    EXPECT_TRUE(dir.read("B.DAT") == s.b_before);
    EXPECT_EQ(::lstat(journal.c_str(), &st), 0) << "the journal was removed";
  }
  // This user's own, untouched, it is replayed.
  leave_journal(*this);
  finish();
  EXPECT_TRUE(dir.read("A.DAT") == s.a_after);
  EXPECT_TRUE(dir.read("B.DAT") == s.b_after);
}

}  // namespace
