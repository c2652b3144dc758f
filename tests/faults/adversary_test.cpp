// SPDX-License-Identifier: MIT
// Claims of the file layer and the commands tried the way a doubting
// sysop would: a dry run that must say what the real run then does, on a
// board whose LORD directory the user cannot write in; a --backup of a
// change that fails and is taken back leaves no copy behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/configure.h"
#include "commands/install.h"
#include "commands/report.h"
#include "commands/run_command.h"
#include "e2e/cli_board.h"
#include "files/disk.h"
#include "process/program_exit.h"
#include "rules/lord_files.h"
#include "support/child_process.h"
#include "support/failing_disk.h"
#include "support/in_process_command.h"
#include "support/result_schema.h"
#include "support/rewritten_at_the_write.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cli_board::Board;

// An uninstall and a replacing install with --backup whose journal cannot
// be put in place (its rename fails, as on a full or failing disk): the
// change is taken back, and the copy made for it goes too; the same
// change on a sound disk keeps its copy.
TEST(BackupOfAFailedChange, IsNotLeftBehind) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing install" : "uninstall");
    Board b;
    const std::string with_entry =
        cli_board::kOtherEntry + expected_entry(replacing ? b.lord() : b.work(), b.lord());
    write_file(b.lord() + "3RDPARTY.DAT", with_entry);
    const std::vector<std::string> args =
        replacing ? std::vector<std::string>{"install", "--lord-dir", b.lord(), "--module-dir",
                                             b.work(),  "--sysop",    "Jo",     "--bbs",
                                             "Board",   "--backup"}
                  : std::vector<std::string>{"uninstall", "--lord-dir", b.lord(), "--backup"};
    // The settings go where a run in the module's directory keeps them.
    const fs::path here = fs::current_path();
    fs::current_path(b.work());
    const std::vector<std::string> before = names_in(b.lord());
    FailingDisk disk("rename", EIO);
    int status;
    {
      const DiskInUse use(disk);
      status = run_in_process(args).status;
    }
    ASSERT_EQ(disk.failed(), 1);
    EXPECT_GE(status, 1000);
    EXPECT_EQ(b.registry(), with_entry);
    EXPECT_EQ(names_in(b.lord()), before) << "a copy or a journal left behind";

    EXPECT_EQ(run_in_process(args).status, 0);
    fs::current_path(here);
    EXPECT_EQ(read_file(b.lord() + "3RDPARTY.DAT.~1~"), with_entry);
  }
}

// An install and a configure with new settings, each of their syncs,
// renames and removals failing in turn: whenever ORVEK.DAT's bytes changed, the JSON says
// "settings_changed": true and "changed": true, however the run ended;
// whenever they did not, it does not say so.
TEST(SettingsOfAFailedInstall, AreSaidChangedExactlyWhenTheyChanged) {
  int failures_after_the_save = 0;
  for (const char* command : {"install", "configure"}) {
    for (const char* call : {"fsync", "rename", "unlink"}) {
      for (int nth = 1; nth <= 8; ++nth) {
        SCOPED_TRACE(std::string(command) + ": " + call + " " + std::to_string(nth));
        Board b;
        b.configure();
        const fs::path here = fs::current_path();
        fs::current_path(b.work());
        const std::string old_settings = read_file("ORVEK.DAT");
        FailingDisk disk(call, EIO, nth);
        InProcessOutcome o;
        {
          const DiskInUse use(disk);
          o = run_in_process({command, "--sysop", "Someone Else", "--json"});
        }
        Json json = o.json;  // a key looked up and missing reads as null
        const int status = o.status;
        const bool saved = read_file("ORVEK.DAT") != old_settings;
        fs::current_path(here);
        if (disk.failed() == 0) continue;
        EXPECT_EQ(json["settings_changed"] == true, saved) << json.dump();
        if (saved) {
          EXPECT_EQ(json["changed"], true) << json.dump();
        }
        failures_after_the_save += saved && status != 0;
      }
    }
  }
  EXPECT_GT(failures_after_the_save, 0) << "no failure came after the settings were saved";
}

// A disk that fails the rename putting the new settings in place, once.
class SettingsRenameFails : public HostDisk {
 public:
  int renameat(int dir, const char* from, const char* to) override {
    if (!failed_ && std::string(to) == "ORVEK.DAT") {
      failed_ = true;
      errno = EIO;
      return -1;
    }
    return HostDisk::renameat(dir, from, to);
  }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

// An install of a new module directory whose settings cannot be put in
// place (EIO at their rename) once LORD's entry is rewritten: the entry is
// taken back with them, the run says it changed nothing, and the next run
// finds the settings and the entry agreeing, nothing left behind.
TEST(SettingsOfAFailedInstall, AreNotPartedFromLordsFiles) {
  Board b;
  b.configure();
  ASSERT_EQ(b.run({"install"}).status, 0);
  const std::string registry = b.registry();
  const std::string moved = b.lord() + "../igm2/";
  fs::create_directories(moved);
  write_file(moved + "ORVEKCFG.EXE", "MZ");
  const fs::path here = fs::current_path();
  fs::current_path(b.work());
  const std::string settings = read_file("ORVEK.DAT");
  SettingsRenameFails disk;
  InProcessOutcome o;
  {
    const DiskInUse use(disk);
    o = run_in_process({"install", "--module-dir", moved});
  }
  ASSERT_TRUE(disk.failed());
  EXPECT_GE(o.status, 1000);
  EXPECT_EQ(o.json["changed"], false) << o.json.dump();
  EXPECT_EQ(read_file("ORVEK.DAT"), settings);
  EXPECT_EQ(b.registry(), registry);
  const Json j = parsed_result(b.run({"status", "--json"}).out);
  EXPECT_EQ(j["installed"], true) << j.dump();
  EXPECT_EQ(j["settings"]["module_dir"], b.work()) << j.dump();
  EXPECT_EQ(names_in(b.lord()), (std::vector<std::string>{"3RDPARTY.DAT", "LOGNOW.TXT"}));
  EXPECT_EQ(names_in(b.work()), (std::vector<std::string>{"ORVEK.DAT", "ORVEKCFG.EXE"}));
  fs::current_path(here);
}

// An uninstall, with --backup and without, each of its syncs, renames and
// removals failing in turn: whenever 3RDPARTY.DAT lost the entry, the JSON
// says "changed": true and "removed": 1, and names the copy left beside
// it; whenever it did not, it says "changed": false.
TEST(UninstallThatFails, SaysWhatItChanged) {
  int failures_after_the_change = 0;
  for (const bool with_backup : {false, true}) {
    for (const char* call : {"fsync", "rename", "unlink"}) {
      for (int nth = 1; nth <= 6; ++nth) {
        SCOPED_TRACE(std::string(with_backup ? "--backup " : "") + call + " " +
                     std::to_string(nth));
        Board b;
        const std::string with_entry = cli_board::kOtherEntry + b.entry();
        write_file(b.lord() + "3RDPARTY.DAT", with_entry);
        std::vector<std::string> args = {"uninstall", "--lord-dir", b.lord(), "--json"};
        if (with_backup) args.push_back("--backup");
        FailingDisk disk(call, EIO, nth);
        InProcessOutcome o;
        {
          const DiskInUse use(disk);
          o = run_in_process(args);
        }
        Json json = o.json;  // a key looked up and missing reads as null
        const int status = o.status;
        if (disk.failed() == 0) continue;
        const bool removed = b.registry() != with_entry;
        EXPECT_EQ(json["changed"] == true, removed) << json.dump();
        if (removed) {
          EXPECT_EQ(json["removed"], 1) << json.dump();
        }
        const bool copy = fs::exists(b.lord() + "3RDPARTY.DAT.~1~");
        EXPECT_EQ(json["backup"].is_string(), copy) << json.dump();
        failures_after_the_change += removed && status != 0;
      }
    }
  }
  EXPECT_GT(failures_after_the_change, 0) << "no failure came after the change";
}

// Each of LORD's files rewritten at the install's write to the very length
// it had, its last line now without an end: the new lines still begin on
// a line of their own, after the other program's text kept whole.
TEST(AFileRewrittenToTheSameLength, KeepsTheNewLinesOnLinesOfTheirOwn) {
  for (const bool registry : {true, false}) {
    SCOPED_TRACE(registry ? "3RDPARTY.DAT" : "LOGNOW.TXT");
    Board b;
    Settings s;
    s.lord_dir = b.lord();
    s.module_dir = b.work();
    write_file(b.lord() + "3RDPARTY.DAT", cli_board::kOtherEntry);
    const std::string file = b.lord() + (registry ? "3RDPARTY.DAT" : "LOGNOW.TXT");
    const std::string old = read_file(file);
    const std::string rewritten = std::string(old.size() - 2, 'r') + "ab";
    RewrittenAtTheWrite disk(file, rewritten);
    {
      const DiskInUse use(disk);
      append_to_lord(s);
    }
    ASSERT_TRUE(disk.done());
    EXPECT_EQ(read_file(file), rewritten + "\r\n" + (registry ? b.entry() : kAnnouncement));
    EXPECT_FALSE(fs::exists(b.lord() + "ORVEK.JNL"));
  }
}

// A disk on which another program acts on a file, without a lock, just
// before the first call named `call` ("ftruncate", "write") is made on it,
// or, for "renameat", before the first rename of the run (a journal put in
// place).
class ActedOnBefore : public HostDisk {
 public:
  ActedOnBefore(std::string call, const std::string& path, std::function<void()> act)
      : call_(std::move(call)), act_(std::move(act)) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    ino_ = st.st_ino;
  }
  int ftruncate(int fd, off_t length) override {
    acts("ftruncate", fd);
    return HostDisk::ftruncate(fd, length);
  }
  ssize_t write(int fd, const void* buf, std::size_t n) override {
    acts("write", fd);
    return HostDisk::write(fd, buf, n);
  }
  int renameat(int dir, const char* from, const char* to) override {
    if (!done && call_ == "renameat") {
      done = true;
      act_();
    }
    return HostDisk::renameat(dir, from, to);
  }
  bool done = false;

 private:
  void acts(const char* call, int fd) {
    struct stat st {};
    if (done || call_ != call || ::fstat(fd, &st) != 0 || st.st_ino != ino_) return;
    done = true;
    act_();
  }
  std::string call_;
  std::function<void()> act_;
  ino_t ino_ = 0;
};

// At a Ctrl-Z tail, which the install's append cuts before it writes:
// another program that shrinks the file in the instant before the cut
// must not have it made longer (NUL bytes, the entry behind its own
// Ctrl-Z where LORD never reads), and one that rewrites it to the same
// length without its last line end between the cut and the write must
// not have the entry glued onto that line. Either way the entry lands on
// a line of its own after that program's text.
TEST(AnAppendAtACtrlZTail, NeverGrowsAShrunkFileNorGluesTheEntryOn) {
  const std::string first_line = "DRAGON.EXE * C:\\LORD\\\r\n";
  struct Case {
    const char* what;
    const char* call;
    std::string rewritten;  // what the other program leaves
    std::string expected;   // before the entry
  } cases[] = {
      {"shrunk before the cut", "ftruncate", first_line, first_line},
      {"its last line end dropped after the cut", "write",
       cli_board::kOtherEntry.substr(0, cli_board::kOtherEntry.size() - 2) + "ab",
       cli_board::kOtherEntry.substr(0, cli_board::kOtherEntry.size() - 2) + "ab\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    Settings s;
    s.lord_dir = b.lord();
    s.module_dir = b.work();
    const std::string registry = b.lord() + "3RDPARTY.DAT";
    ASSERT_EQ(read_file(registry), cli_board::kOldRegistry);
    ActedOnBefore disk(c.call, registry, [&] { write_file(registry, c.rewritten); });
    {
      const DiskInUse use(disk);
      EXPECT_TRUE(append_to_lord(s));
    }
    ASSERT_TRUE(disk.done);
    const std::string now = read_file(registry);
    EXPECT_EQ(now.find('\0'), std::string::npos) << "a NUL byte";
    EXPECT_EQ(now, c.expected + b.entry());
    EXPECT_FALSE(fs::exists(b.lord() + "ORVEK.JNL"));
  }
}

// An uninstall and a replacing install, 3RDPARTY.DAT rewritten in place
// by a program that takes no lock once the rewrite is decided and its
// journal being put in place (a line of its own changed, the length kept):
// the change is not made over bytes it was not decided on. It is refused with runtime error
// 33, nothing of it kept, and that program's text stays whole.
TEST(ARewriteOfAFileRewrittenWithoutALock, IsRefusedAndLeavesItsText) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing install" : "uninstall");
    Board b;
    const std::string later = "LATER.EXE * C:\\LORD\\\r\n`2Later\r\n";
    const std::string entry = expected_entry(replacing ? b.lord() : b.work(), b.lord());
    const std::string registry = b.lord() + "3RDPARTY.DAT";
    write_file(registry, cli_board::kOtherEntry + entry + later);
    std::string edited = read_file(registry);
    edited.replace(edited.find("Later"), 5, "Laser");
    const fs::path here = fs::current_path();
    fs::current_path(b.work());
    b.configure();
    const std::string log = read_file(b.lord() + "LOGNOW.TXT");
    ActedOnBefore disk("renameat", registry, [&] { write_file(registry, edited); });
    InProcessOutcome o;
    {
      const DiskInUse use(disk);
      o = replacing ? run_in_process({"install", "--lord-dir", b.lord(), "--module-dir", b.work(),
                                      "--sysop", "Jo", "--bbs", "Board"})
                    : run_in_process({"uninstall"});
    }
    fs::current_path(here);
    ASSERT_TRUE(disk.done);
    EXPECT_EQ(o.status, 1000 + 33) << o.detail;
    EXPECT_EQ(o.json["changed"], false) << o.json.dump();
    EXPECT_EQ(read_file(registry), edited);
    EXPECT_EQ(read_file(b.lord() + "LOGNOW.TXT"), log);
    EXPECT_FALSE(fs::exists(b.lord() + "ORVEK.JNL"));
  }
}

// A first install whose new settings cannot be put in place (their rename
// fails with an I/O error, once LORD's files hold the change): the run
// fails, takes LORD's change back with them, and leaves no journal behind
// it, which a next run led by no settings would never find.
TEST(AnInstallWhoseSettingsRenameFails, LeavesNoJournalBehind) {
  Board b;
  const fs::path here = fs::current_path();
  fs::current_path(b.work());
  // The journal's rename comes first, then the settings'.
  FailingDisk disk("rename", EIO, 2);
  InProcessOutcome o;
  {
    const DiskInUse use(disk);
    o = run_in_process({"install", "--lord-dir", b.lord(), "--module-dir", b.work(), "--sysop",
                        "Jo", "--bbs", "Board", "--json"});
  }
  ASSERT_EQ(disk.failed(), 1);
  EXPECT_GE(o.status, 1000) << o.json.dump();
  EXPECT_FALSE(fs::exists(b.lord() + "ORVEK.JNL")) << o.json.dump();
  EXPECT_EQ(o.json["changed"], false) << o.json.dump();
  fs::current_path(here);
  EXPECT_EQ(b.registry(), cli_board::kOldRegistry);
  EXPECT_EQ(b.log(), cli_board::kOldLog);
  EXPECT_EQ(names_in(b.work()), std::vector<std::string>{"ORVEKCFG.EXE"});
}

// Each of LORD's files replaced at the install's write by a new file
// renamed over its name, as editors and sed -i write: the lines written
// into the file that lost its name are no change at all, and are not said
// to be one. The change is taken back from the other file and fails; what
// the other program wrote stays.
TEST(AFileRenamedOverAtTheWrite, IsNeverReportedAsChanged) {
  for (const bool registry : {true, false}) {
    SCOPED_TRACE(registry ? "3RDPARTY.DAT" : "LOGNOW.TXT");
    Board b;
    write_file(b.lord() + "3RDPARTY.DAT", cli_board::kOtherEntry);
    const std::string file = b.lord() + (registry ? "3RDPARTY.DAT" : "LOGNOW.TXT");
    const std::string other = b.lord() + (registry ? "LOGNOW.TXT" : "3RDPARTY.DAT");
    const std::string other_before = read_file(other);
    const std::string rewritten = read_file(file) + "  `2Written by an editor.\r\n";
    const fs::path here = fs::current_path();
    fs::current_path(b.work());
    RewrittenAtTheWrite disk(file, rewritten, true);
    InProcessOutcome o;
    {
      const DiskInUse use(disk);
      o = run_in_process({"install", "--lord-dir", b.lord(), "--module-dir", b.work(), "--sysop",
                          "Jo", "--bbs", "Board"});
    }
    fs::current_path(here);
    ASSERT_TRUE(disk.done());
    EXPECT_EQ(o.status, 1000 + 33) << o.json.dump();
    EXPECT_NE(o.detail.find("put a new file in its place"), std::string::npos) << o.detail;
    EXPECT_NE(o.json["entry"], "added") << o.json.dump();
    EXPECT_EQ(o.json["changed"], false) << o.json.dump();
    EXPECT_EQ(read_file(file), rewritten);
    EXPECT_EQ(read_file(other), other_before);
    EXPECT_FALSE(fs::exists(b.lord() + "ORVEK.JNL"));
  }
}

// Board files of mode 0666 in a LORD directory of root's, mode 0755, run
// by another user: appends may be made, no name created beside the files.
class DirectoryOfRoots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a directory of root's";
    ::chmod(root_.path().c_str(), 0755);
    board_.emplace(root_.path());
    ::chmod((root_.path() + "/igm").c_str(), 0777);
    ::chmod(board_->lord().c_str(), 0755);
    for (const char* name : {"3RDPARTY.DAT", "LOGNOW.TXT"}) {
      ::chmod((board_->lord() + name).c_str(), 0666);
    }
  }
  // The status of `args` run by the other user; its JSON in *out.
  int run_as_other(const std::vector<std::string>& args, std::string* out = nullptr) {
    TempDir said;
    const std::string path = said.path() + "/out";
    ::chmod(said.path().c_str(), 0777);
    const int status = run_in_child(
        [&] {
          const auto r = board_->run(args);
          write_file(path, r.out + r.err);
          return r.status;
        },
        true);
    if (out != nullptr) *out = read_file(path);
    return status;
  }
  TempDir root_;
  std::optional<Board> board_;
};

// The install's appends need no journal there, so the dry run passes as
// the real install does; an uninstall, a rewrite, needs one, and both the
// dry run and the real run refuse it.
TEST_F(DirectoryOfRoots, TheDryRunSaysWhatTheRealRunThenDoes) {
  const Board& b = *board_;
  const std::vector<std::string> install = {"install", "--lord-dir", b.lord(), "--module-dir",
                                            b.work(),  "--sysop",    "Jo",     "--bbs",
                                            "Board",   "--json"};
  std::vector<std::string> check = install;
  check.push_back("--check");
  std::string said;
  // Both say that the appends go without a journal, in "warnings" and on
  // standard error.
  const auto warned = [&said](const char* how) {
    const Json json = parsed_result(said.substr(0, said.find('\n') + 1));
    ASSERT_EQ(json["warnings"].size(), 1u) << said;
    const std::string warning = json["warnings"][0];
    EXPECT_NE(warning.find(std::string(how) + " made without a journal"), std::string::npos);
    EXPECT_NE(said.find("\norvek-install: " + warning + "\n"), std::string::npos) << said;
  };
  EXPECT_EQ(run_as_other(check, &said), 0) << said;
  warned("would be");
  EXPECT_EQ(b.registry(), cli_board::kOldRegistry);
  EXPECT_EQ(run_as_other(install, &said), 0) << said;
  warned("were");
  EXPECT_EQ(b.registry(), cli_board::kOtherEntry + b.entry());

  EXPECT_NE(run_as_other({"uninstall", "--check", "--json"}, &said), 0) << said;
  EXPECT_NE(said.find("\"failed\":true"), std::string::npos) << said;
  EXPECT_NE(run_as_other({"uninstall", "--json"}, &said), 0) << said;
  EXPECT_EQ(b.registry(), cli_board::kOtherEntry + b.entry());
}

}  // namespace

namespace {

// A journal of root's left pending: the other user's status says which
// file holds it, in the JSON's "file" as in its message.
TEST_F(DirectoryOfRoots, APendingJournalOfRootsIsNamedAsTheFile) {
  const Board& b = *board_;
  b.configure();
  write_file(b.lord() + "ORVEK.JNL", "a journal of root's");
  ::chmod((b.lord() + "ORVEK.JNL").c_str(), 0600);
  std::string said;
  EXPECT_NE(run_as_other({"status", "--json"}, &said), 0);
  const Json json = parsed_result(said.substr(0, said.find('\n') + 1));
  EXPECT_EQ(json["failed"], true);
  EXPECT_EQ(json["file"], b.lord() + "ORVEK.JNL") << said;
  EXPECT_NE(said.find("run the installer as root"), std::string::npos) << said;
}

}  // namespace
