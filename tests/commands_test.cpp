// SPDX-License-Identifier: MIT
// The commands run in-process over a disk that watches them: what they
// read, and that read-only work, or work with nothing to write, opens
// nothing for writing. Each result is read from the JSON object the
// command fills in (nothing is printed: quiet, and never finished).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/configure.h"
#include "commands/install.h"
#include "commands/report.h"
#include "commands/run_command.h"
#include "commands/status.h"
#include "files/disk.h"
#include "files/file_lock.h"
#include "process/program_exit.h"
#include "support/child_process.h"
#include "support/in_process_command.h"
#include "support/lord_bytes.h"
#include "support/result_schema.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"
#include "text/printable_text.h"

namespace {

const std::string kOtherEntry = "DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";

// The host's disk, counting the bytes read from each file by its last name
// part; with `read_only` every call that would change a file fails as on a
// read-only file system.
class WatchingDisk : public HostDisk {
 public:
  explicit WatchingDisk(bool read_only) : read_only_(read_only) {}

  std::size_t bytes_read(const std::string& file) const {
    const auto it = read_.find(file);
    return it == read_.end() ? 0 : it->second;
  }
  int refused() const { return refused_; }
  int opened_for_writing() const { return opened_for_writing_; }
  // The opens for writing refused, each by the last part of its name, and
  // "+" after it where it would have created or cut the file.
  const std::vector<std::string>& refused_opens() const { return refused_opens_; }

  // Names are opened a directory at a time: the last part names the file.
  int openat(int dir, const char* path, int flags, mode_t mode) override {
    opened_for_writing_ += writes(flags) ? 1 : 0;
    if (read_only_ && writes(flags)) {
      const std::string p = path;
      refused_opens_.push_back(p.substr(p.find_last_of('/') + 1) +
                               ((flags & (O_CREAT | O_TRUNC)) != 0 ? "+" : ""));
      errno = EROFS;
      return -1;
    }
    return named(HostDisk::openat(dir, path, flags, mode), path);
  }
  ssize_t read(int fd, void* buf, std::size_t n) override {
    return counted(fd, HostDisk::read(fd, buf, n));
  }
  ssize_t pread(int fd, void* buf, std::size_t n, off_t at) override {
    return counted(fd, HostDisk::pread(fd, buf, n, at));
  }
  ssize_t write(int fd, const void* buf, std::size_t n) override {
    return read_only_ ? refuse() : HostDisk::write(fd, buf, n);
  }
  ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t at) override {
    return read_only_ ? refuse() : HostDisk::pwrite(fd, buf, n, at);
  }
  int ftruncate(int fd, off_t length) override {
    return read_only_ ? refuse() : HostDisk::ftruncate(fd, length);
  }
  int faccess(int fd, int mode) override {
    return read_only_ && (mode & W_OK) != 0 ? refuse() : HostDisk::faccess(fd, mode);
  }
  int renameat(int dir, const char* from, const char* to) override {
    return read_only_ ? refuse() : HostDisk::renameat(dir, from, to);
  }
  int unlinkat(int dir, const char* path) override {
    return read_only_ ? refuse() : HostDisk::unlinkat(dir, path);
  }

 private:
  static bool writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }
  int named(int fd, const char* path) {
    if (fd >= 0) {
      const std::string p = path;
      names_[fd] = p.substr(p.find_last_of('/') + 1);
    }
    return fd;
  }
  int refuse() {
    ++refused_;
    errno = EROFS;
    return -1;
  }
  ssize_t counted(int fd, ssize_t got) {
    if (got > 0) read_[names_[fd]] += static_cast<std::size_t>(got);
    return got;
  }

  bool read_only_;
  int refused_ = 0;
  int opened_for_writing_ = 0;
  std::vector<std::string> refused_opens_;
  std::map<int, std::string> names_;
  std::map<std::string, std::size_t> read_;
};

using Outcome = InProcessOutcome;

// A board in a fresh directory: LORD's directory and the IGM's, the
// current directory the IGM's.
class Commands : public ::testing::Test {
 protected:
  Commands() {
    dir_.mkdir("lord");
    dir_.mkdir("igm");
    dir_.mkdir("igm2");
    dir_.write("lord/3RDPARTY.DAT", kOtherEntry + "\x1a");
    dir_.write("lord/LOGNOW.TXT", "  `2The bard sang.\r\n");
    dir_.write("igm/ORVEKCFG.EXE", "MZ");
    dir_.write("igm2/ORVEKCFG.EXE", "MZ");
    EXPECT_EQ(::chdir(igm().c_str()), 0);
  }

  std::string lord() const { return dir_ / "lord/"; }
  std::string igm() const { return dir_ / "igm/"; }
  std::string entry(const std::string& module) const {
    return module + "ORVEK.EXE * " + lord() + "\r\n" + kModuleName + "\r\n";
  }

  // The command line `args`, with LORD/ and IGM/ and IGM2/ standing for the
  // board's directories.
  Outcome run(std::vector<std::string> args) const {
    for (std::string& a : args) {
      if (a == "LORD/") a = lord();
      if (a == "IGM/") a = igm();
      if (a == "IGM2/") a = dir_ / "igm2/";
    }
    return run_in_process(args);
  }

  void install() const {
    const Outcome o = run({"install", "--lord-dir", "LORD/", "--module-dir", "IGM/", "--sysop",
                           "Jo", "--bbs", "Board"});
    ASSERT_EQ(o.status, 0) << o.json.dump();
  }

  TempDir dir_;
};

struct ReadOnlyCase {
  const char* name;
  bool installed;  // installed before the read-only run
  std::vector<std::string> args;
  int status;  // 1: a check told of a file that cannot be written
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadOnlyBoard : public Commands, public ::testing::WithParamInterface<ReadOnlyCase> {};

// On a read-only file system: read-only work, and work with nothing to
// write, succeeds without writing anything, and without opening anything
// for writing but the LORD files an install or uninstall tries to open for
// its change at once (refused, they are read under shared locks instead);
// --check fails where the real run would.
TEST_P(ReadOnlyBoard, OpensNothingForWriting) {
  const ReadOnlyCase& c = GetParam();
  if (c.installed) install();
  if (!c.installed) {
    ASSERT_EQ(run({"configure", "--lord-dir", "LORD/", "--module-dir", "IGM/"}).status, 0);
  }
  const std::string registry = read_file(lord() + "3RDPARTY.DAT");
  WatchingDisk disk(true);
  const DiskInUse in_use(disk);
  const Outcome o = run(c.args);
  EXPECT_EQ(o.status, c.status) << o.json.dump();
  if (c.status == 0) {
    EXPECT_EQ(disk.refused(), 0) << "something was written";
    const bool changes = o.json["check"] != true && c.args[0] != "status";
    for (const std::string& name : disk.refused_opens()) {
      EXPECT_TRUE(changes && (name == "3RDPARTY.DAT" || name == "LOGNOW.TXT"))
          << name << " was opened for writing";
    }
  }
  if (o.json["check"] == true) {
    // A dry run asks whether the files could be written; it opens none to see.
    EXPECT_EQ(disk.opened_for_writing(), 0);
  }
  if (c.status == 1 && o.json["check"] == true) {
    EXPECT_NE(o.json.value("message", "").find("read-only file system"), std::string::npos)
        << o.json.dump();
    // Said by what the change would do to the file.
    if (c.args[0] == "uninstall") {
      EXPECT_NE(o.json.value("message", "").find("cannot rewrite "), std::string::npos)
          << o.json.dump();
    }
  }
  if (c.status > 1000 && c.args[0] == "uninstall") {
    // The real run fails opening the file it would rewrite, and says so.
    EXPECT_NE(o.detail.find("3RDPARTY.DAT for rewriting"), std::string::npos) << o.detail;
  }
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), registry);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyBoard,
    ::testing::Values(
        ReadOnlyCase{"Status", true, {"status"}, 0},
        ReadOnlyCase{"StatusNotInstalled", false, {"status"}, 1},
        ReadOnlyCase{"InstallPresent", true, {"install"}, 0},
        ReadOnlyCase{"InstallPresentWithItsValues", true, {"install", "--sysop", "jo"}, 0},
        ReadOnlyCase{"UninstallNothing", false, {"uninstall"}, 0},
        ReadOnlyCase{"UninstallCheckNothing", false, {"uninstall", "--check"}, 0},
        ReadOnlyCase{"ConfigureCheckSame", true, {"configure", "--check", "--bbs", "board"}, 0},
        // The settings could not be saved where they live.
        ReadOnlyCase{"ConfigureDiff", true, {"configure", "--diff", "--bbs", "other"}, 1},
        ReadOnlyCase{"InstallCheckNewSettings", true, {"install", "--check", "--bbs", "other"}, 1},
        ReadOnlyCase{"InstallCheckWouldAppend", false, {"install", "--check"}, 1},
        ReadOnlyCase{
            "InstallDiffWouldReplace", true, {"install", "--diff", "--module-dir", "IGM2/"}, 1},
        ReadOnlyCase{"UninstallCheckWouldRemove", true, {"uninstall", "--check"}, 1},
        ReadOnlyCase{"UninstallWouldRemove", true, {"uninstall"}, 1000 + 150}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return info.param.name; });

// A node reading LORD's files under a shared lock: an install or an
// uninstall with nothing to change goes ahead beside it without waiting
// (where the exclusive locks cannot be had at once, the files are read
// under shared ones first); one that must write waits for the exclusive
// locks, and ends with runtime error 33, nothing written, when they do
// not come.
TEST_F(Commands, AReaderHoldingASharedLockHoldsUpOnlyAChange) {
  install();
  const std::string registry = read_file(lord() + "3RDPARTY.DAT");
  const int saved = lock_wait_ms();
  set_lock_wait_ms(0);
  {
    const HeldLock reader(lord() + "3RDPARTY.DAT", LockKind::SharedRecord);
    const Outcome present = run({"install"});
    EXPECT_EQ(present.status, 0) << present.detail;
    EXPECT_EQ(present.json["entry"], "present");
    const Outcome removal = run({"uninstall"});
    EXPECT_EQ(removal.status, 1000 + 33) << removal.detail;
  }
  set_lock_wait_ms(saved);
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), registry);
  EXPECT_EQ(run({"uninstall"}).status, 0);
}

// 3RDPARTY.DAT as the seam sees it used: every close of one of its
// descriptors while another of them holds a lock, which lets go of that
// lock (a close lets go of every lock the process holds on the file);
// LOGNOW.TXT refused for writing, as a file this user may only read.
class LogReadOnlyDisk : public HostDisk {
 public:
  int locks_let_go = 0;

  int openat(int dir, const char* path, int flags, mode_t mode) override {
    const std::string p = path;
    const std::string name = p.substr(p.find_last_of('/') + 1);
    if (name == "LOGNOW.TXT" && (flags & O_ACCMODE) != O_RDONLY) {
      errno = EACCES;
      return -1;
    }
    const int fd = HostDisk::openat(dir, path, flags, mode);
    if (fd >= 0 && name == "3RDPARTY.DAT") registry_.insert(fd);
    return fd;
  }
  int close(int fd) override {
    if (registry_.erase(fd) > 0) {
      if (locked_ >= 0 && locked_ != fd) ++locks_let_go;
      if (locked_ == fd) locked_ = -1;
    }
    return HostDisk::close(fd);
  }
  int lock_record(int fd, bool exclusive) override {
    const int e = HostDisk::lock_record(fd, exclusive);
    if (e == 0 && registry_.count(fd) > 0) locked_ = fd;
    return e;
  }

 private:
  std::set<int> registry_;
  int locked_ = -1;
};

// A registry this user may write beside a log it may only read: the
// install is decided under shared locks, and the registry's descriptor
// the checks opened for writing is closed before the lock is taken.
TEST_F(Commands, NoCloseLetsGoOfALockTheChangeHolds) {
  install();
  LogReadOnlyDisk disk;
  const DiskInUse in_use(disk);
  const Outcome o = run({"install"});
  EXPECT_EQ(o.status, 0) << o.detail;
  EXPECT_EQ(o.json["entry"], "present");
  EXPECT_EQ(disk.locks_let_go, 0);
}

// --check and --diff with new values foretell both steps from the would-be
// settings, with no settings stored and no LORD file changed.
TEST_F(Commands, CheckForetellsBothStepsFromTheValuesGiven) {
  const Outcome o = run({"install", "--check", "--lord-dir", "LORD/", "--module-dir", "IGM/",
                         "--sysop", "Jo", "--bbs", "Board"});
  EXPECT_EQ(o.status, 0) << o.json.dump();
  EXPECT_EQ(o.json["changed"], true);
  EXPECT_EQ(o.json["check"], true);
  EXPECT_EQ(o.json["settings_changed"], true);
  EXPECT_EQ(o.json["entry"], "added");
  EXPECT_FALSE(dir_.exists("igm/ORVEK.DAT"));
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), kOtherEntry + "\x1a");
}

// The directories changed: the old entry is replaced where it stood, with no
// second announcement; a later run changes nothing; uninstall takes out
// entries of other directories too.
TEST_F(Commands, ANewModuleDirectoryLeavesExactlyOneEntry) {
  install();
  const std::string log = read_file(lord() + "LOGNOW.TXT");
  write_file(lord() + "3RDPARTY.DAT",
             read_file(lord() + "3RDPARTY.DAT") + "LATER.EXE * C:\\\r\n`2L\r\n");
  Outcome o = run({"install", "--module-dir", "IGM2/"});
  EXPECT_EQ(o.status, 0) << o.json.dump();
  EXPECT_EQ(o.json["entry"], "replaced");
  EXPECT_EQ(o.json["announced"], false);
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"),
            kOtherEntry + entry(dir_ / "igm2/") + "LATER.EXE * C:\\\r\n`2L\r\n");
  EXPECT_EQ(read_file(lord() + "LOGNOW.TXT"), log);

  o = run({"install"});
  EXPECT_EQ(o.json["changed"], false) << o.json.dump();
  EXPECT_EQ(o.json["entry"], "present");

  // An entry of the old directories, as another board's copy left it.
  write_file(lord() + "3RDPARTY.DAT", read_file(lord() + "3RDPARTY.DAT") + entry(igm()));
  o = run({"uninstall", "--lord-dir", "LORD/", "--backup"});
  EXPECT_EQ(o.status, 0) << o.json.dump();
  EXPECT_EQ(o.json["removed"], 2);
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), kOtherEntry + "LATER.EXE * C:\\\r\n`2L\r\n");
  // The backup holds the old bytes, beside the file.
  ASSERT_TRUE(o.json["backup"].is_string()) << o.json.dump();
  const std::string backup = o.json["backup"];
  EXPECT_EQ(backup, lord() + "3RDPARTY.DAT.~1~");
  EXPECT_NE(read_file(backup).find(entry(igm())), std::string::npos);
}

// A backup never goes over another file or through a link: the next number.
TEST_F(Commands, ABackupTakesTheNextNameFree) {
  install();
  ASSERT_EQ(::symlink("/nonexistent/victim", (lord() + "3RDPARTY.DAT.~1~").c_str()), 0);
  const Outcome o = run({"uninstall", "--backup"});
  EXPECT_EQ(o.status, 0) << o.json.dump();
  EXPECT_EQ(o.json["backup"], lord() + "3RDPARTY.DAT.~2~");
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT.~2~"), kOtherEntry + entry(igm()));
}

// --diff shows the very edit the real run then writes: each file's parts,
// made on its bytes as they stood, give its bytes as the run leaves them,
// over a Ctrl-Z tail, after a last line without its end, for a replaced
// entry, entries taken out, and a rewrite decided over several rounds.
TEST_F(Commands, TheDiffIsWhatTheRunThenWrites) {
  ASSERT_EQ(run({"configure", "--lord-dir", "LORD/", "--module-dir", "IGM/"}).status, 0);
  const auto stale = [this](const std::string& dir) {
    return dir + "ORVEK.EXE * " + lord() + "\r\n" + kModuleName + "\r\n";
  };
  struct DiffCase {
    const char* name;
    std::string registry;
    std::string log;
    std::vector<std::string> args;
  };
  const std::string news = "  `2The bard sang.\r\n";
  const DiffCase cases[] = {
      {"OverACtrlZTailAndAfterAnOpenLine", kOtherEntry + "\x1a", "  `2The bard sang.", {"install"}},
      {"AfterAnOpenLineAndOverALogsTail", "A.EXE * C:\\\r\n`2A", news + "\x1a junk", {"install"}},
      {"AStaleEntryReplaced", kOtherEntry + stale("/old/") + kOtherEntry, news, {"install"}},
      {"StaleOnesBesideTheCurrentTakenOut",
       stale("/old/") + kOtherEntry + entry(igm()) + stale("/old2/") + "\x1a",
       news,
       {"install"}},
      {"ARemovalBringingAPairTogether",
       stale("/old/") + "/old2/ORVEK.EXE * " + lord() + "\r\n" + stale("/old3/") + kModuleName +
           "\r\n",
       news,
       {"install"}},
      {"AppendedAgain", entry(igm()) + "\x1a\x1a", news, {"install", "--again"}},
      {"Uninstalled", entry(igm()) + kOtherEntry + stale("/old/") + "\x1a", news, {"uninstall"}},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, std::string> before = {{"3RDPARTY.DAT", c.registry},
                                                       {"LOGNOW.TXT", c.log}};
    for (const auto& [name, bytes] : before) write_file(lord() + name, bytes);
    std::vector<std::string> dry = c.args;
    dry.push_back("--diff");
    const Outcome shown = run(dry);
    ASSERT_EQ(shown.status, 0) << shown.json.dump();
    ASSERT_FALSE(shown.json["diff"].empty());
    const Outcome done = run(c.args);
    ASSERT_EQ(done.status, 0) << done.json.dump();
    // Each part is found in the file as it stood, after the one before it,
    // and put in its place.
    std::map<std::string, std::string> foreseen;
    for (const auto& [name, bytes] : before) {
      foreseen[name] = printable_ascii(bytes, LineEnds::NamedLfKept);
    }
    for (const Json& file : shown.json["diff"]) {
      const std::string path = file["file"].get<std::string>();
      std::string& text = foreseen.at(path.substr(path.find_last_of('/') + 1));
      std::size_t at = 0;
      for (const Json& part : file["parts"]) {
        const std::string was = part["before"].get<std::string>();
        const std::string becomes = part["after"].get<std::string>();
        at = text.find(was, at);
        ASSERT_NE(at, std::string::npos) << was << " in " << text;
        text.replace(at, was.size(), becomes);
        at += becomes.size();
      }
    }
    for (const auto& [name, text] : foreseen) {
      EXPECT_EQ(printable_ascii(read_file(lord() + name), LineEnds::NamedLfKept), text) << name;
    }
  }
}

// The cost is set by the change, not by the file: an append's diff reads
// only the tail of LOGNOW.TXT; 3RDPARTY.DAT is read once for a look.
TEST_F(Commands, ADiffReadsOnlyTheTailItAppendsTo) {
  ASSERT_EQ(run({"configure", "--lord-dir", "LORD/", "--module-dir", "IGM/"}).status, 0);
  const std::string big_log(8 << 20, 'x');
  write_file(lord() + "LOGNOW.TXT", big_log + "\r\n");
  const std::string registry = read_file(lord() + "3RDPARTY.DAT");
  WatchingDisk disk(false);
  const DiskInUse in_use(disk);
  const Outcome o = run({"install", "--diff"});
  ASSERT_EQ(o.status, 0) << o.json.dump();
  EXPECT_LE(disk.bytes_read("LOGNOW.TXT"), 4096u);
  EXPECT_EQ(disk.bytes_read("3RDPARTY.DAT"), registry.size());
  ASSERT_EQ(o.json["diff"].size(), 2u);
  EXPECT_LE(o.json["diff"][1]["before"].get<std::string>().size(), 200u);
}

// Two entries far apart: each is a small part of its own, with nothing of
// what lies between them.
TEST_F(Commands, AnUninstallDiffShowsEachRemovedPairAlone) {
  install();
  std::string middle;
  for (int i = 0; i < 20000; ++i) middle += "LINE" + std::to_string(i) + ".EXE * C:\\\r\n";
  write_file(lord() + "3RDPARTY.DAT", entry(igm()) + middle + entry(igm()));
  const Outcome o = run({"uninstall", "--diff"});
  ASSERT_EQ(o.status, 0) << o.json.dump();
  ASSERT_EQ(o.json["diff"].size(), 1u);
  EXPECT_LE(o.json["diff"][0]["before"].get<std::string>().size(), 400u);
  EXPECT_EQ(o.json["removed"], 2);
}

// An entry after a Ctrl-Z LORD stops at is not installed, and install will
// not write one where LORD would not read it.
TEST_F(Commands, AnEntryAfterACtrlZIsHiddenAndNoneIsWrittenThere) {
  ASSERT_EQ(run({"configure", "--lord-dir", "LORD/", "--module-dir", "IGM/"}).status, 0);
  const std::string registry = kOtherEntry + "\x1a" + entry(igm()) + std::string(200, '-') + "\r\n";
  write_file(lord() + "3RDPARTY.DAT", registry);
  Outcome o = run({"status"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.json["installed"], false);
  EXPECT_EQ(o.json["hidden_entries"], 1);
  o = run({"install"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.json.value("message", "").find("Ctrl-Z"), std::string::npos) << o.json.dump();
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), registry);
}

// An install refused for a Ctrl-Z LORD stops at changes nothing, the
// settings it was given included, and the dry run says the same.
TEST_F(Commands, ARefusedInstallSavesNoSettings) {
  install();
  const std::string settings = read_file("ORVEK.DAT");
  const std::string registry = kOtherEntry + "\x1a" + std::string(200, '-') + "\r\n";
  write_file(lord() + "3RDPARTY.DAT", registry);
  for (const char* check : {"--check", ""}) {
    SCOPED_TRACE(check);
    std::vector<std::string> args = {"install", "--sysop", "New"};
    if (*check != 0) args.push_back(check);
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 1) << o.json.dump();
    EXPECT_EQ(o.json["entry"], "refused");
    EXPECT_EQ(o.json["changed"], false) << o.json.dump();
    EXPECT_EQ(o.json["settings_changed"], false) << o.json.dump();
    EXPECT_EQ(o.json["file"], lord() + "3RDPARTY.DAT");
    EXPECT_EQ(read_file("ORVEK.DAT"), settings);
    EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), registry);
    EXPECT_EQ(names_in(igm()), (std::vector<std::string>{"ORVEK.DAT", "ORVEKCFG.EXE"}));
  }
}

// Stored settings cut short at every length: an install either refuses
// (status 1, nothing written) or writes an entry it finds again, so that a
// second install changes nothing and status says it is installed.
TEST_F(Commands, StoredSettingsCutShortAreCheckedAsTypedOnes) {
  install();
  const std::string settings = read_file("ORVEK.DAT");
  const std::string registry = read_file(lord() + "3RDPARTY.DAT");
  const std::string log = read_file(lord() + "LOGNOW.TXT");
  int refused = 0;
  for (std::size_t n = 0; n < settings.size(); ++n) {
    SCOPED_TRACE(n);
    write_file("ORVEK.DAT", settings.substr(0, n));
    write_file(lord() + "3RDPARTY.DAT", kOtherEntry);
    write_file(lord() + "LOGNOW.TXT", log);
    Outcome o = run({"install"});
    if (o.status == 1) {
      ++refused;
      EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), kOtherEntry);
      EXPECT_EQ(read_file(lord() + "LOGNOW.TXT"), log);
      EXPECT_EQ(read_file("ORVEK.DAT"), settings.substr(0, n));
      continue;
    }
    ASSERT_EQ(o.status, 0) << o.json.dump();
    const std::string installed = read_file(lord() + "3RDPARTY.DAT");
    o = run({"install"});
    EXPECT_EQ(o.status, 0) << o.json.dump();
    EXPECT_EQ(o.json["changed"], false) << o.json.dump();
    EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), installed);
    o = run({"status"});
    EXPECT_EQ(o.json["installed"], true) << o.json.dump();
    EXPECT_EQ(o.json["entries"], 1) << o.json.dump();
  }
  EXPECT_GT(refused, 0);
  write_file(lord() + "3RDPARTY.DAT", registry);
}

// A module directory that passes its check only by plain joining
// ("igm" beside "igmORVEKCFG.EXE") makes an entry "igmORVEK.EXE" that
// could never be found again: configure refuses it as given, install as
// stored, and nothing is written.
TEST_F(Commands, AnEntryThatWouldNotBeFoundAgainIsRefused) {
  install();
  const std::string settings = read_file("ORVEK.DAT");
  const std::string registry = read_file(lord() + "3RDPARTY.DAT");
  dir_.write("igmORVEKCFG.EXE", "MZ");
  const std::string joined = dir_ / "igm";
  Outcome o = run({"configure", "--module-dir", joined});
  EXPECT_EQ(o.status, 1) << o.json.dump();
  EXPECT_NE(o.json.value("message", "").find("would not be found again"), std::string::npos)
      << o.json.dump();
  EXPECT_EQ(read_file("ORVEK.DAT"), settings);
  const std::string plain = "JO\r\nBOARD\r\n" + lord() + "\r\n" + joined + "\r\n";
  write_file("ORVEK.DAT", stored_form(plain));
  for (int round = 0; round < 2; ++round) {
    o = run({"install"});
    EXPECT_EQ(o.status, 1) << o.json.dump();
    EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), registry);
  }
}

// Root run with the stored settings of the board's account (uid 4242):
// LORD's files of a third account (4343) are not changed, by any command
// or dry run, and nothing is made beside them; where they are the board
// account's, or the LORD directory is given on the command line, the
// change goes ahead.
TEST_F(Commands, RootFollowsAnotherAccountsSettingsOnlyIntoItsOwnFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  install();
  const std::string with_entry = read_file(lord() + "3RDPARTY.DAT");
  const auto give = [this](uid_t owner) {
    for (const char* name : {"lord", "lord/3RDPARTY.DAT", "lord/LOGNOW.TXT"}) {
      ASSERT_EQ(::chown((dir_ / name).c_str(), owner, owner), 0);
    }
  };
  ASSERT_EQ(::chown("ORVEK.DAT", 4242, 4242), 0);
  give(4343);
  const std::vector<std::string> lord_files = names_in(lord());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"uninstall", "--backup"},
        std::vector<std::string>{"uninstall", "--check"},
        std::vector<std::string>{"install", "--again"},
        std::vector<std::string>{"install", "--module-dir", "IGM2/"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 1) << o.json.dump();
    const std::string message = o.json.value("message", "");
    EXPECT_NE(message.find("uid 4242"), std::string::npos) << message;
    EXPECT_NE(message.find("uid 4343"), std::string::npos) << message;
    EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), with_entry);
    EXPECT_EQ(names_in(lord()), lord_files);
  }
  EXPECT_EQ(run({"uninstall", "--check", "--lord-dir", "LORD/"}).status, 0);
  give(4242);
  EXPECT_EQ(run({"uninstall"}).status, 0);
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), kOtherEntry);
}

// Root saving the settings under umask 077 (as Ansible's become may run):
// a settings file replaced keeps its owner, group and mode; a new one in a
// directory of the board's account (4242, group 4343) is that account's,
// its mode the umask's; in root's own directory it is root's.
TEST_F(Commands, SettingsSavedByRootStayTheirOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const mode_t umask_before = ::umask(077);
  struct stat st {};
  const auto look = [&st] { ASSERT_EQ(::lstat("ORVEK.DAT", &st), 0); };
  ASSERT_EQ(run({"configure", "--sysop", "Jo"}).status, 0);
  look();
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Replaced: the owner, group and mode it had.
  ASSERT_EQ(::chown("ORVEK.DAT", 4242, 4343), 0);
  ASSERT_EQ(::chmod("ORVEK.DAT", 0644), 0);
  for (const char* command : {"configure", "install"}) {
    SCOPED_TRACE(command);
    const std::string before = read_file("ORVEK.DAT");
    EXPECT_EQ(
        run({command, "--sysop", command, "--lord-dir", "LORD/", "--module-dir", "IGM/"}).status,
        0);
    EXPECT_NE(read_file("ORVEK.DAT"), before) << "not saved";
    look();
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
  }
  // New, in a directory of the board's account: given to that account.
  ASSERT_EQ(::unlink("ORVEK.DAT"), 0);
  ASSERT_EQ(::chown(igm().c_str(), 4242, 4343), 0);
  EXPECT_EQ(run({"configure", "--sysop", "Jo", "--lord-dir", "LORD/"}).status, 0);
  look();
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // A link under the name (to a file of that account's, as the rule for
  // links in another user's directory asks) is replaced by a file of the
  // directory's owner, its target left as it was.
  dir_.write("target", "T");
  ASSERT_EQ(::chown((dir_ / "target").c_str(), 4242, 4343), 0);
  ASSERT_EQ(::unlink("ORVEK.DAT"), 0);
  ASSERT_EQ(::symlink((dir_ / "target").c_str(), "ORVEK.DAT"), 0);
  ASSERT_EQ(::lchown("ORVEK.DAT", 4242, 4343), 0);
  EXPECT_EQ(run({"configure", "--sysop", "Jo", "--lord-dir", "LORD/"}).status, 0);
  look();
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(read_file(dir_ / "target"), "T");
  ::umask(umask_before);
}

// Line ends converted to LF: the entry is seen, and left as it stands.
TEST_F(Commands, AnEntryWithLfLineEndsIsInstalled) {
  ASSERT_EQ(run({"configure", "--lord-dir", "LORD/", "--module-dir", "IGM/"}).status, 0);
  const std::string registry = "DRAGON.EXE * C:\\LORD\\\n`2Dragon\n" + igm() + "ORVEK.EXE * " +
                               lord() + "\n" + kModuleName + "\n";
  write_file(lord() + "3RDPARTY.DAT", registry);
  EXPECT_EQ(run({"status"}).json["installed"], true);
  const Outcome o = run({"install"});
  EXPECT_EQ(o.json["changed"], false) << o.json.dump();
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), registry);
}

}  // namespace

namespace {

// A disk that fills up: every write stores nothing.
class FullDisk : public HostDisk {
 public:
  ssize_t write(int, const void*, std::size_t) override { return full(); }
  ssize_t pwrite(int, const void*, std::size_t, off_t) override { return full(); }

 private:
  static ssize_t full() {
    errno = ENOSPC;
    return -1;
  }
};

// "changed" is true exactly when a byte of a file changed: a save the disk
// refuses changes nothing, and says so.
TEST_F(Commands, ASaveTheDiskRefusesIsNoChange) {
  install();
  const std::string settings = read_file(igm() + "ORVEK.DAT");
  FullDisk full;
  const DiskInUse in_use(full);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"configure", "--sysop", "New"},
        std::vector<std::string>{"install", "--sysop", "New"}}) {
    SCOPED_TRACE(args[0]);
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 1000 + 101) << o.json.dump();
    EXPECT_EQ(o.json["changed"], false) << o.json.dump();
    EXPECT_EQ(read_file(igm() + "ORVEK.DAT"), settings);
    EXPECT_FALSE(dir_.exists("igm/encode.$$$"));
  }
}

// Directories whose entry line would be longer than the 255 bytes LORD
// reads are refused before anything is written; 255 is taken whole.
TEST_F(Commands, AnEntryLineLongerThanLordReadsIsRefused) {
  // Two directories of 122 bytes each, as typed (126 at most): 256 in all.
  auto made = [&](char fill, const char* file) {
    const std::string d = dir_ / std::string(122 - dir_.path().size() - 2, fill);
    EXPECT_EQ(::mkdir(d.c_str(), 0755), 0);
    write_file(d + "/" + file, "MZ");
    return d + "/";
  };
  const std::string long_lord = made('l', "3RDPARTY.DAT");
  write_file(long_lord + "LOGNOW.TXT", "");
  const std::string long_module = made('m', "ORVEKCFG.EXE");
  ASSERT_EQ(long_module.size() + 12 + long_lord.size(), 256u);
  for (const char* command : {"configure", "install"}) {
    SCOPED_TRACE(command);
    const Outcome o = run({command, "--lord-dir", long_lord, "--module-dir", long_module, "--sysop",
                           "Jo", "--bbs", "Board"});
    EXPECT_EQ(o.status, 1) << o.json.dump();
    EXPECT_NE(o.json.value("message", "").find("too long for LORD's 3RDPARTY.DAT"),
              std::string::npos)
        << o.json.dump();
    EXPECT_FALSE(dir_.exists("igm/ORVEK.DAT"));
    EXPECT_EQ(read_file(long_lord + "3RDPARTY.DAT"), "MZ");
  }
  // One byte shorter: the whole line goes in.
  const std::string lord_dir = long_lord.substr(0, long_lord.size() - 2) + "/";
  ASSERT_EQ(::rename(long_lord.c_str(), lord_dir.c_str()), 0);
  const Outcome o = run({"install", "--lord-dir", lord_dir, "--module-dir", long_module, "--sysop",
                         "Jo", "--bbs", "Board"});
  EXPECT_EQ(o.status, 0) << o.json.dump();
  EXPECT_EQ(read_file(lord_dir + "3RDPARTY.DAT"),
            "MZ\r\n" + long_module + "ORVEK.EXE * " + lord_dir + "\r\n" + kModuleName + "\r\n");
}

// What a script trips on, said so that it can be mended: the missing
// trailing slash, and a probe file that is there but cannot be read.
TEST_F(Commands, ADirectoryProblemSaysWhatToMend) {
  std::string lord_dir = lord();
  lord_dir.pop_back();
  Outcome o = run({"configure", "--lord-dir", lord_dir});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.json["message"], "--lord-dir: 3RDParty.DAT not found in " + lord_dir +
                                   " (the directory must end with /)");
  o = run({"configure", "--lord-dir", dir_ / "igm2"});
  EXPECT_EQ(o.json["message"], "--lord-dir: 3RDParty.DAT not found in " + (dir_ / "igm2"))
      << "no hint where the file is not there either";

  ASSERT_EQ(run({"configure", "--lord-dir", "LORD/", "--module-dir", "IGM/"}).status, 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(igm().c_str(), 0777), 0);
  // Mode 0: none but root may read it, not even its owner.
  ASSERT_EQ(::chmod((lord() + "3RDPARTY.DAT").c_str(), 0), 0);
  ASSERT_EQ(::chmod((igm() + "ORVEK.DAT").c_str(), 0644), 0);
  // As an ordinary user (root's tests become one), who cannot read
  // 3RDPARTY.DAT.
  const int status = run_in_child(
      [&] {
        const Outcome u = run({"uninstall", "--check"});
        const std::string message = u.json.value("message", "");
        const bool said = message.find("cannot read " + lord() + "3RDPARTY.DAT: access denied") !=
                          std::string::npos;
        return u.status == 1 && said ? 0 : 1;
      },
      true);
  EXPECT_EQ(status, 0);
}

// uninstall takes install's options, so that one set serves both states,
// and every entry goes whatever they name.
TEST_F(Commands, UninstallTakesInstallsOptions) {
  install();
  const Outcome o = run({"uninstall", "--lord-dir", "LORD/", "--module-dir", "IGM2/", "--sysop",
                         "Other", "--bbs", "Other"});
  EXPECT_EQ(o.status, 0) << o.json.dump();
  EXPECT_EQ(o.json["removed"], 1);
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), kOtherEntry);
}

}  // namespace

namespace {

// Ends the process outright, as SIGKILL would, the moment a change's
// journal is put in place beside LORD's files: before either file changes.
class KilledAtTheJournal : public HostDisk {
 public:
  int renameat(int dir, const char* from, const char* to) override {
    return killed_after(HostDisk::renameat(dir, from, to), to);
  }

 private:
  static int killed_after(int rc, const std::string& to) {
    if (rc == 0 && to.ends_with("ORVEK.JNL")) ::_exit(137);
    return rc;
  }
};

// A command run as main runs it, in a child process, its standard output
// and standard error read back from files.
struct MainRun {
  int status;
  Json json;
  std::string err;
};

MainRun run_as_main(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string out = dir / "out.json";
  const std::string err = dir / "err.txt";
  const int status = run_in_child([&] {
    if (!::freopen(out.c_str(), "w", stdout) || !::freopen(err.c_str(), "w", stderr)) return 99;
    const std::vector<std::string_view> words(args.begin(), args.end());
    const int s = run_command_line(parse_command_line(words));
    std::fflush(nullptr);
    return s;
  });
  MainRun r{status, parsed_result(read_file(out)), read_file(err)};
  ::unlink(out.c_str());
  ::unlink(err.c_str());
  return r;
}

// A command (an install unless said) killed once its journal is in
// place, before it wrote a byte of LORD's files: the change is left for the
// next run.
void kill_at_its_journal(const std::vector<std::string>& args = {"install"}) {
  const int killed = run_in_child([&] {
    KilledAtTheJournal disk;
    const DiskInUse in_use(disk);
    run_in_process(args);
    return 0;
  });
  ASSERT_EQ(killed, 137);
}

// A run that finds a change a killed run left, and finishes it, has
// changed files, read-only as its own work is: it says so, on standard
// error and in the JSON. The next run finds nothing to finish.
TEST_F(Commands, AChangeAKilledRunLeftIsFinishedAndSaid) {
  ASSERT_EQ(run({"configure", "--lord-dir", "LORD/", "--module-dir", "IGM/"}).status, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"status", "--json"}, std::vector<std::string>{"install", "--json"},
        std::vector<std::string>{"uninstall", "--json"}}) {
    SCOPED_TRACE(args[0]);
    write_file(lord() + "3RDPARTY.DAT", kOtherEntry + "\x1a");
    kill_at_its_journal();
    ASSERT_TRUE(dir_.exists("lord/ORVEK.JNL"));

    MainRun r = run_as_main(dir_, args);
    EXPECT_EQ(r.json["recovered"], true) << r.json.dump();
    // Also where the command's own work then changes nothing more.
    EXPECT_EQ(r.json["changed"], true) << r.json.dump();
    EXPECT_NE(r.err.find("orvek-install: finished the change to LORD's files in '" + lord() +
                         "' that an earlier run left half made\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(dir_.exists("lord/ORVEK.JNL"));
    EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"),
              kOtherEntry + (args[0] == "uninstall" ? "" : entry(igm())));

    r = run_as_main(dir_, args);
    EXPECT_EQ(r.json["recovered"], false) << r.json.dump();
    EXPECT_EQ(r.json["changed"], false) << r.json.dump();
    EXPECT_EQ(r.err, "");
  }
  // An uninstall killed as it was to rewrite the registry, finished by the
  // next uninstall, which then has nothing of its own to remove: the file
  // changed all the same.
  write_file(lord() + "3RDPARTY.DAT", entry(igm()) + kOtherEntry);
  kill_at_its_journal({"uninstall"});
  const MainRun r = run_as_main(dir_, {"uninstall", "--json"});
  EXPECT_EQ(r.json["recovered"], true) << r.json.dump();
  EXPECT_EQ(r.json["changed"], true) << r.json.dump();
  EXPECT_EQ(r.json["removed"], 0) << r.json.dump();
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), kOtherEntry);
}

// A dry run (--check, --diff, status --check) writes nothing, a killed
// run's change left pending included: it says that the real run will
// finish it ("recovered", "changed"), and decides and shows its own change
// on the files as the finishing leaves them, the finishing's bytes in the
// diff. The real run then does what it said.
TEST_F(Commands, ADryRunForeseesTheChangeAKilledRunLeftAndWritesNothing) {
  ASSERT_EQ(run({"configure", "--lord-dir", "LORD/", "--module-dir", "IGM/"}).status, 0);
  struct DryCase {
    std::vector<std::string> args;
    const char* key;  // of the result, and what it says after the finishing
    Json says;
  };
  const std::string registry_before = kOtherEntry + "\x1a";
  for (const DryCase& c : {DryCase{{"status", "--check", "--json"}, "installed", true},
                           DryCase{{"install", "--check", "--json"}, "entry", "present"},
                           DryCase{{"install", "--diff", "--json"}, "entry", "present"},
                           DryCase{{"uninstall", "--check", "--diff", "--json"}, "removed", 1}}) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    write_file(lord() + "3RDPARTY.DAT", registry_before);
    const std::string log_before = read_file(lord() + "LOGNOW.TXT");
    kill_at_its_journal();
    const std::string journal = read_file(lord() + "ORVEK.JNL");
    const std::vector<std::string> names = names_in(lord());

    const MainRun r = run_as_main(dir_, c.args);
    EXPECT_EQ(r.json["recovered"], true) << r.json.dump();
    EXPECT_EQ(r.json["changed"], true) << r.json.dump();
    EXPECT_EQ(r.json["check"], true) << r.json.dump();
    EXPECT_EQ(r.json[c.key], c.says) << r.json.dump();
    EXPECT_NE(r.err.find("orvek-install: would finish the change to LORD's files in '" + lord() +
                         "' that an earlier run left half made\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), registry_before);
    EXPECT_EQ(read_file(lord() + "LOGNOW.TXT"), log_before);
    EXPECT_EQ(read_file(lord() + "ORVEK.JNL"), journal);
    EXPECT_EQ(names_in(lord()), names);

    if (c.args[1] == "--diff") {
      // The diff is of the files as they stand: the finishing's bytes in it.
      const Json& diff = r.json["diff"];
      const std::string after_recovery = kOtherEntry + entry(igm());
      if (c.args[0] == "install") {
        ASSERT_EQ(diff.size(), 2u) << diff.dump();
        EXPECT_NE(diff[0]["after"].get<std::string>().find("ORVEK.EXE * "), std::string::npos);
        EXPECT_NE(diff[0]["before"].get<std::string>().find("\\x1A"), std::string::npos);
        EXPECT_NE(diff[1]["after"].get<std::string>().find("A crazed old man"), std::string::npos);
      } else {
        // The entry the finishing appends, taken out again: the Ctrl-Z goes.
        ASSERT_EQ(diff.size(), 1u) << diff.dump();
        EXPECT_NE(diff[0]["before"].get<std::string>().find("\\x1A"), std::string::npos);
        EXPECT_EQ(diff[0]["after"].get<std::string>().find("ORVEK.EXE"), std::string::npos);
      }
    }
    // The real run: the change finished, and its own as the dry run said.
    std::vector<std::string> real = {c.args[0], "--json"};
    const MainRun done = run_as_main(dir_, real);
    EXPECT_EQ(done.json["recovered"], true) << done.json.dump();
    EXPECT_EQ(done.json[c.key], c.says) << done.json.dump();
    EXPECT_FALSE(dir_.exists("lord/ORVEK.JNL"));
    EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"),
              c.args[0] == "uninstall" ? kOtherEntry : kOtherEntry + entry(igm()));
  }
}

// An install of a new module directory killed once its journal is in
// place, the new settings still staged: a dry run decides on the settings
// the real run, finishing the change first, reads, and writes nothing;
// the real run then finishes both.
TEST_F(Commands, ADryRunReadsTheSettingsAKilledChangeWouldPutInPlace) {
  install();
  const std::string moved = dir_ / "igm2/";
  kill_at_its_journal({"install", "--module-dir", moved});
  const std::string settings = read_file("ORVEK.DAT");
  const std::string registry = read_file(lord() + "3RDPARTY.DAT");
  Outcome o = run({"status", "--check"});
  EXPECT_EQ(o.json["settings"]["module_dir"], moved) << o.json.dump();
  EXPECT_EQ(o.json["installed"], true) << o.json.dump();
  o = run({"install", "--check"});
  EXPECT_EQ(o.json["entry"], "present") << o.json.dump();
  EXPECT_EQ(read_file("ORVEK.DAT"), settings);
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), registry);
  EXPECT_TRUE(dir_.exists("lord/ORVEK.JNL"));
  o = run({"status"});
  EXPECT_EQ(o.json["settings"]["module_dir"], moved) << o.json.dump();
  EXPECT_EQ(o.json["installed"], true) << o.json.dump();
  EXPECT_EQ(read_file(lord() + "3RDPARTY.DAT"), kOtherEntry + entry(moved));
  EXPECT_FALSE(dir_.exists("lord/ORVEK.JNL"));
  EXPECT_EQ(names_in(igm()), (std::vector<std::string>{"ORVEK.DAT", "ORVEKCFG.EXE"}));
}

}  // namespace
