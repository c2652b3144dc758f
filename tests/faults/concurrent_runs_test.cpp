// SPDX-License-Identifier: MIT
// The installer on a live board: other programs write to LORD's files
// while an install is inside its window, and a second installer works in
// the same directory at the same time. The screens run in a child of the
// test, held at one call of the file layer (before an open, a read, a
// write or a sync) while the test acts as the other program. Every other
// program's lines must survive, ours must be whole, no NUL byte may
// appear, and each run's status and screen must tell the truth about its
// own data.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "faults/seam_run.h"
#include "support/figures.h"
#include "support/lord_bytes.h"
#include "support/other_program.h"
#include "support/screen_texts.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

const std::string kOldRegistry =
    "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n\x1a";
const std::string kOldRegistryCut =
    "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
const std::string kOldLog = "  `2The bard sang of a dragon.\r\n\x1a";
const std::string kOldLogCut = "  `2The bard sang of a dragon.\r\n";
const std::string kForeign = "  `2NODE2: Barak entered the realm.\r\n";

// The runs made beside another program, or beside a second installer.
struct Figures {
  int writer_runs = 0;
  int instance_runs = 0;
};

Figures& figures() {
  static Figures f;
  return f;
}

[[maybe_unused]] const bool kKept = record_figures_at_end([] {
  record_figure("concurrent_runs", "writer_runs", figures().writer_runs);
  record_figure("concurrent_runs", "two_installer_runs", figures().instance_runs);
});

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ConcurrentRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    plain_ = "SYSOP\r\nBBS\r\n" + board_.lord_dir() + "\r\n" + board_.module_dir() + "\r\n";
    entry_ = expected_entry(board_.module_dir(), board_.lord_dir());
  }
  std::string registry() const { return board_.read(board_.registry_file()).value_or(""); }
  std::string log() const { return board_.read(board_.log_file()).value_or(""); }

  // An install at the screens held in a window while another program acts
  // on LORD's files.
  SeamRun install_while(const SeamFault& fault, const std::function<void()>& other) {
    board_.reset(kOldRegistry, kOldLog, stored_form(plain_));
    const int pid = board_.start_screens(Operator::Install, fault);
    const bool held = fault.hold_ms > 0 && board_.wait_held(pid, 10000);
    if (held) other();
    const SeamRun run = board_.wait_for(pid);
    EXPECT_EQ(held, fault.hold_ms > 0)
        << "the install never reached " << fault.call << " of *" << fault.name_ends;
    ++figures().writer_runs;
    return run;
  }

  // Both LORD files checked byte for byte; the foreign line is counted.
  void expect_files(const std::string& want_registry, const std::string& want_log) {
    const std::string r = registry();
    const std::string l = log();
    EXPECT_EQ(r, want_registry);
    EXPECT_EQ(l, want_log);
    EXPECT_EQ(r.find('\0'), std::string::npos);
    EXPECT_EQ(l.find('\0'), std::string::npos);
    const std::size_t wanted = count_of(want_registry + want_log, kForeign);
    const std::size_t found = count_of(r + l, kForeign);
    EXPECT_GE(found, wanted) << "another program's line is lost";
  }

  Board board_;
  std::string plain_;
  std::string entry_;
};

// The first call `call` (a name of the seam's) on the file whose name ends
// in `name` held `ms` milliseconds, then made.
SeamFault window(const char* call, const char* name, int ms) {
  SeamFault f;
  f.call = call;
  f.name_ends = name;
  f.nth = 1;
  f.only_before = true;
  f.hold_ms = ms;
  return f;
}

// A node that takes the lock waits until our lines are on the disk, then
// adds its own after them.
TEST_F(ConcurrentRuns, AWriterTakingTheLockAddsItsLineAfterOurs) {
  // While 3RDPARTY.DAT is synced, LOGNOW.TXT is already open and locked.
  SeamRun run = install_while(window("fsync", "/3RDPARTY.DAT", 800), [&] {
    append_as_another_program(board_.log_file(), kForeign, true);
  });
  EXPECT_EQ(run.status, 0) << run.err << run.stuck_screen;
  expect_files(kOldRegistryCut + entry_, kOldLogCut + kAnnouncement + kForeign);

  // While LOGNOW.TXT is opened, 3RDPARTY.DAT is already open and locked.
  run = install_while(window("openat", "/LOGNOW.TXT", 800),
                      [&] { append_as_another_program(board_.registry_file(), kForeign, true); });
  EXPECT_EQ(run.status, 0) << run.err << run.stuck_screen;
  expect_files(kOldRegistryCut + entry_ + kForeign, kOldLogCut + kAnnouncement);
}

// A program that takes no lock appends between our read and our first
// write (while the journal is written): its line is kept, behind ours, and
// the Ctrl-Z tail we read is overwritten as it would have been.
TEST_F(ConcurrentRuns, AWriterIgnoringTheLockLosesNothing) {
  SeamRun run = install_while(window("fsync", "/ORVEKJNL.$$$", 500), [&] {
    append_as_another_program(board_.registry_file(), kForeign, false);
  });
  EXPECT_EQ(run.status, 0) << run.err << run.stuck_screen;
  expect_files(kOldRegistryCut + entry_ + kForeign, kOldLogCut + kAnnouncement);

  // Rewritten shorter, under the bytes the change was to replace: the
  // announcement goes to the end of the file as it now stands, behind the
  // other program's text, which stays whole; no gap of NUL bytes is left.
  const std::string rewritten = "  `2A new day.\r\n";
  run = install_while(window("fsync", "/3RDPARTY.DAT", 500),
                      [&] { write_file(board_.log_file(), rewritten); });
  EXPECT_EQ(run.status, 0) << run.err << run.stuck_screen;
  expect_files(kOldRegistryCut + entry_, rewritten + kAnnouncement);
}

// The install fails after another program has appended behind our lines:
// ours are taken back from under theirs, which stay, and the other file
// is taken back whole.
TEST_F(ConcurrentRuns, ATakeBackLeavesAnotherProgramsLines) {
  SeamFault fault = window("fsync", "/LOGNOW.TXT", 500);
  fault.only_before = false;
  fault.error = EIO;
  const SeamRun run =
      install_while(fault, [&] { append_as_another_program(board_.log_file(), kForeign, false); });
  EXPECT_EQ(run.status, 160) << run.err << run.stuck_screen;
  expect_files(kOldRegistry, kOldLog + kForeign);
}

// Where the file system keeps no advisory locks the install goes on
// without them and does its work.
TEST_F(ConcurrentRuns, WithoutAdvisoryLocksTheInstallStillWorks) {
  SeamFault fault;
  fault.no_locks = true;
  const SeamRun run = install_while(fault, [] {});
  EXPECT_EQ(run.status, 0) << run.err << run.stuck_screen;
  EXPECT_EQ(run.out, "");
  EXPECT_GT(run.counts()["lock_record"], 0) << "the install took no lock";
  expect_files(kOldRegistryCut + entry_, kOldLogCut + kAnnouncement);
}

// Two installers in one directory. The first is held inside its save (or
// its install) while the second runs a whole configuration: the second
// waits for the lock, and each run's status says what became of its data.
class TwoInstallers : public ConcurrentRuns {
 protected:
  struct Pair {
    SeamRun first, second;
  };
  Pair at_once(Operator first_operator, const SeamFault& first_fault) {
    board_.reset(kOldRegistry, kOldLog, stored_form(plain_));
    Pair p;
    const int first = board_.start_screens(first_operator, first_fault, "first", "one");
    const bool held = board_.wait_held(first, 15000);
    if (held) p.second = board_.screens(Operator::Configure, {}, "second", "two");
    p.first = board_.wait_for(first);
    EXPECT_TRUE(held) << "the first run never reached " << first_fault.call << " of *"
                      << first_fault.name_ends;
    figures().instance_runs += 2;
    return p;
  }
  std::string saved_by(const std::string& sysop, const std::string& bbs) const {
    return stored_form(sysop + "\r\n" + bbs + "\r\n" + board_.lord_dir() + "\r\n" +
                       board_.module_dir() + "\r\n");
  }
  std::string settings() const { return board_.read(board_.settings_file()).value_or(""); }
  void tally(bool truthful) { EXPECT_TRUE(truthful) << "a run misstated what became of its data"; }
};

TEST_F(TwoInstallers, TwoSavesAtOnceEachSaveTheirOwn) {
  const Pair p = at_once(Operator::Configure, window("pwrite", "/encode.$$$", 2500));
  EXPECT_EQ(p.first.status, 0) << p.first.err << p.first.stuck_screen;
  EXPECT_EQ(p.second.status, 0) << p.second.err << p.second.stuck_screen;
  // The second saved last, once the first had let go.
  EXPECT_EQ(settings(), saved_by("SECOND", "TWO"));
  tally(p.first.status == 0 && p.second.status == 0 && settings() == saved_by("SECOND", "TWO"));
  for (const std::string& name : board_.work_files()) EXPECT_EQ(name, "ORVEK.DAT");
}

TEST_F(TwoInstallers, ARunThatCannotGetTheLockSaysSoAndChangesNothing) {
  const Pair p = at_once(Operator::Configure, window("pwrite", "/encode.$$$", 7000));
  EXPECT_EQ(p.first.status, 0) << p.first.err << p.first.stuck_screen;
  EXPECT_EQ(p.second.status, 33) << p.second.err << p.second.stuck_screen;
  EXPECT_EQ(p.second.out.rfind(runtime_error_start(33), 0), 0u) << p.second.out;
  EXPECT_EQ(p.second.err, kSettingsLockBusy);
  EXPECT_EQ(settings(), saved_by("FIRST", "ONE"));
  tally(p.first.status == 0 && p.second.status == 33 && settings() == saved_by("FIRST", "ONE"));
}

// The install is held while it reads the settings: the other run's
// configuration screen, which empties the file as it opens, waits for it.
TEST_F(TwoInstallers, ASaveWhileAnInstallIsAtWorkWaitsForIt) {
  const Pair p = at_once(Operator::Install, window("read", "/ORVEK.DAT", 2000));
  EXPECT_EQ(p.first.status, 0) << p.first.err << p.first.stuck_screen;
  EXPECT_EQ(p.second.status, 0) << p.second.err << p.second.stuck_screen;
  // The install used the settings it found; the save came after it.
  expect_files(kOldRegistryCut + entry_, kOldLogCut + kAnnouncement);
  EXPECT_EQ(settings(), saved_by("SECOND", "TWO"));
  tally(p.first.status == 0 && p.second.status == 0 && settings() == saved_by("SECOND", "TWO"));
}

// A rename is only lasting once the directory holding the new entry is on
// the disk: each rename over the settings file (the emptying when the
// configuration screen opens, and the save) is followed by a sync of the
// working directory before the program goes on, so that a power cut
// cannot bring back the old file.
TEST(Durability, EachRenameOverTheSettingsFileIsFollowedByASyncOfItsDirectory) {
  Board board;
  board.reset(kOldRegistry, kOldLog, std::nullopt);
  const SeamRun run = board.screens(Operator::Configure, {}, "sysop", "bbs");
  ASSERT_EQ(run.status, 0) << run.stuck_screen << run.err;
  const std::string settings = board.settings_file();
  const std::string work = board.work_dir() + "/.";
  int renames = 0;
  int synced = 0;
  for (std::size_t i = 0; i < run.calls.size(); ++i) {
    const SeamCall& op = run.calls[i];
    if (op.call != "renameat" || op.name.size() < settings.size() ||
        op.name.compare(op.name.size() - settings.size(), settings.size(), settings) != 0) {
      continue;
    }
    ++renames;
    for (std::size_t j = i + 1; j < run.calls.size(); ++j) {
      const SeamCall& next = run.calls[j];
      if (next.call == "renameat") break;
      if (next.call == "fsync" && next.name == work) {
        ++synced;
        break;
      }
    }
  }
  EXPECT_EQ(renames, 2);
  EXPECT_EQ(synced, renames);
}

}  // namespace
