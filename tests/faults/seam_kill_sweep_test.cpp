// SPDX-License-Identifier: MIT
// The kill sweep, through the file layer's seam. install, install --again,
// a replacing install, uninstall and configure run in a child of the test
// and are killed outright (SIGKILL) just before each call of the file
// layer in turn (under the sanitizers, before each call that can find the
// files otherwise than the one ahead of it did), and at random instants,
// while nodes of LORD's append lines of their own to LORD's files as LORD
// does (taking the lock, cutting at a Ctrl-Z); then the program runs once more (status, which
// finishes what a killed run left, as every run does). Every node's line
// must then be there once and whole, and, those lines set aside, each LORD
// file must hold its old bytes or its new ones, never a splice, both old
// or both new. One file, longer than most: the cases share the board, the
// nodes and the checks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "faults/seam_run.h"
#include "support/figures.h"
#include "support/lord_bytes.h"
#include "support/sanitized.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

const std::string kOther = "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
const std::string kLater = "C:\\DOORS\\LATER\\LATER.EXE * C:\\LORD\\\r\n`2Later\r\n";
const std::string kLog = "  `2The bard sang of a dragon.\r\n";
constexpr int kKilled = 128 + SIGKILL;

// Where a node's append starts: at a Ctrl-Z in the last 128 bytes, else
// at the end.
std::size_t append_point(const std::string& bytes) {
  const std::size_t from = bytes.size() > 128 ? bytes.size() - 128 : 0;
  const std::size_t z = bytes.find('\x1a', from);
  return z == std::string::npos ? bytes.size() : z;
}

// A node of LORD's: appends `line` under the whole-file lock, cutting the
// file at a Ctrl-Z in its last 128 bytes first, as LORD's own appends do.
void node_appends(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_SETLKW, &lock), 0);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ASSERT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  const off_t end = static_cast<off_t>(append_point(bytes));
  ASSERT_EQ(::ftruncate(fd, end), 0);
  ASSERT_EQ(::pwrite(fd, line.data(), line.size(), end), static_cast<ssize_t>(line.size()));
  ::close(fd);
}

// Whether a kill just before call `nth` of `whole` (a run that was not
// killed) can leave the files otherwise than a kill just before the call
// ahead of it: the first call, each one after a call that may change a
// file or a name, and those past the run's end, where it is not killed.
// A read, a seek, a look at a file or a directory's names, a file's flags,
// a lock (which goes with the killed process) and an open or a close for
// reading change nothing on the disk, so a kill just after one leaves what
// a kill just before it left, and the next run walks the same way again.
// Under the sanitizers, where each run costs several times as much, the
// sweeps kill at these calls alone: the next run still finishes every
// state a kill can leave the files in, each once. Elsewhere they kill
// before every call, which shows as well that those calls change nothing.
bool kill_leaves_new_files(const SeamRun& whole, int nth) {
  if (!kSanitizedBuild || nth <= 1) return true;
  const std::size_t before = static_cast<std::size_t>(nth - 2);
  if (before >= whole.calls.size()) return true;
  const SeamCall& c = whole.calls[before];
  for (const char* look : {"read", "pread", "lseek", "fstat", "get_flags", "set_flags", "list_at",
                           "lock_record", "lock_flock", "close_place", "faccess"}) {
    if (c.call == look) return false;
  }
  return c.writing || !(c.call == "openat" || c.call == "reopen" || c.call == "close");
}

// What a command starts from and may end with. The settings start as the
// board's (none for a first install) and end as they were, or as
// `new_settings` (plain form) where the command saves others.
struct Case {
  std::vector<std::string> args;
  std::string registry, new_registry;
  std::string log, new_log;
  bool first_install = false;
  std::string new_settings = {};
};

class SeamKillSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    plain_ = "SYSOP\r\nBBS\r\n" + board_.lord_dir() + "\r\n" + board_.module_dir() + "\r\n";
    entry_ = expected_entry(board_.module_dir(), board_.lord_dir());
  }
  void TearDown() override {
    record_figure("kill_sweep", "runs", runs_);
    record_figure("kill_sweep", "killed", killed_);
    record_figure("kill_sweep", "killed_part_way", part_way_);
    record_figure("kill_sweep", "node_lines", node_lines_);
  }

  std::string node_line() {
    return "  `2NODE" + std::to_string(++lines_) + ": Barak was here.\r\n";
  }

  // A node appends a line to each of LORD's files.
  void nodes_append() {
    for (const std::string& f : {board_.registry_file(), board_.log_file()}) {
      const std::string line = node_line();
      node_appends(f, line);
      written_.push_back(line);
    }
  }

  // The settings a case starts from, in stored form (none: absent).
  std::optional<std::string> start_settings(const Case& c) const {
    if (c.first_install) return std::nullopt;
    return stored_form(plain_);
  }

  // Once the program has run again: every node's line once and whole, and
  // each file, those lines set aside, old or new, both the same; the
  // settings old or new as LORD's files are; and nothing of the killed
  // run left in either directory.
  void check(const Case& c, const std::string& where) {
    const SeamRun next = board_.command({"status"});
    EXPECT_TRUE(next.status == 0 || next.status == 1)
        << where << ": the next run ended " << next.status << "\n"
        << next.err;
    std::string registry = board_.read(board_.registry_file()).value_or("");
    std::string log = board_.read(board_.log_file()).value_or("");
    for (const std::string& line : written_) {
      ++node_lines_;
      std::string& file = registry.find(line) != std::string::npos ? registry : log;
      const std::size_t at = file.find(line);
      if (at == std::string::npos || file.find(line, at + 1) != std::string::npos) {
        ADD_FAILURE() << where << ": a node's line is lost or twice: " << line;
        continue;
      }
      file.erase(at, line.size());
    }
    written_.clear();
    // A node cuts a Ctrl-Z it finds at the end, before or after the change.
    auto is = [](const std::string& bytes, const std::string& want) {
      return bytes == want || bytes == want.substr(0, append_point(want));
    };
    const bool registry_new = is(registry, c.new_registry) && c.new_registry != c.registry;
    const bool log_new = is(log, c.new_log) && c.new_log != c.log;
    EXPECT_TRUE(is(registry, c.registry) || registry_new)
        << where << ": 3RDPARTY.DAT is spliced, neither old nor new: " << registry.size()
        << " bytes";
    EXPECT_TRUE(is(log, c.log) || log_new)
        << where << ": LOGNOW.TXT is spliced, neither old nor new: " << log.size() << " bytes";
    if (c.new_registry != c.registry && c.new_log != c.log) {
      EXPECT_EQ(registry_new, log_new) << where << ": one LORD file changed and not the other";
    }
    if (!c.new_settings.empty()) {
      const std::optional<std::string> stored = board_.read(board_.settings_file());
      const std::optional<std::string> plain =
          stored ? std::optional(stored_form(*stored, -kStoredShift)) : std::nullopt;
      const bool settings_new = plain == c.new_settings;
      EXPECT_TRUE(settings_new || (c.first_install ? !stored : plain == plain_))
          << where << ": ORVEK.DAT is neither old nor new";
      if (c.new_registry != c.registry) {
        EXPECT_EQ(settings_new, registry_new)
            << where << ": the settings and LORD's entry disagree";
      }
    }
    const std::vector<std::string> work = board_.work_files();
    for (const std::string& name : work) {
      EXPECT_EQ(name, "ORVEK.DAT") << where << ": left in the working directory";
    }
    for (const std::string& name : names_in(board_.lord_dir())) {
      // A --backup copy is kept with the change it was made for, and only
      // then, holding the old bytes.
      if (name == "3RDPARTY.DAT.~1~") {
        EXPECT_TRUE(registry_new) << where << ": a backup of a change that never happened";
        EXPECT_EQ(board_.read(board_.lord_dir() + name), c.registry) << where;
        continue;
      }
      EXPECT_TRUE(name == "3RDPARTY.DAT" || name == "LOGNOW.TXT")
          << where << ": " << name << " left in the LORD directory";
    }
  }

  void note_part_way(const Case& c) {
    const auto r = board_.read(board_.registry_file());
    const auto l = board_.read(board_.log_file());
    part_way_ += (r != c.registry && r != c.new_registry) || (l != c.log && l != c.new_log);
  }

  // Killed before each call in turn (under the sanitizers, before each
  // that can find the files otherwise: kill_leaves_new_files); a node
  // appends; run again.
  void at_every_call(const Case& c) {
    board_.reset(c.registry, c.log, start_settings(c));
    const SeamRun whole = board_.command(c.args);
    for (int nth = 1;; ++nth) {
      if (!kill_leaves_new_files(whole, nth)) continue;
      board_.reset(c.registry, c.log, start_settings(c));
      SeamFault fault;
      fault.nth = nth;
      fault.kill = true;
      const SeamRun run = board_.command(c.args, fault);
      const SeamCall* at = run.failed_call();
      const std::string where = c.args[0] + " killed at call " + std::to_string(nth) +
                                (at ? " (" + at->call + " " + at->name + ")" : "");
      ++runs_;
      if (at != nullptr) {
        EXPECT_EQ(run.status, kKilled) << where;
        ++killed_;
        note_part_way(c);
      } else {
        EXPECT_EQ(run.status, 0) << where << "\n" << run.err;
      }
      nodes_append();
      check(c, where);
      if (at == nullptr || HasFatalFailure()) return;
    }
  }

  // A program that takes no lock appends a line of its own to LOGNOW.TXT
  // just before call `k`, and the run is killed `later` calls after it:
  // for every k in turn. Then run again: its line must be there once and
  // whole, and the files, that line set aside, old or new.
  void beside_a_lockless_append(const Case& c, int later) {
    const std::string log = board_.log_file();
    for (int k = 1;; ++k) {
      board_.reset(c.registry, c.log, start_settings(c));
      const std::string line = "  `2LOCKLESS" + std::to_string(++lines_) + "\r\n";
      SeamFault fault;
      fault.nth = k + later;
      fault.kill = true;
      int calls = 0;
      fault.before_each = [&](const char*) {
        if (++calls != k) return;
        const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
          std::_Exit(121);
        }
        ::close(fd);
      };
      const SeamRun run = board_.command(c.args, fault);
      const SeamCall* at = run.failed_call();
      const std::string where = c.args[0] + " appended to before call " + std::to_string(k) +
                                ", killed " + std::to_string(later) + " calls later" +
                                (at ? " (" + at->call + " " + at->name + ")" : "");
      ++runs_;
      if (at != nullptr) {
        EXPECT_EQ(run.status, kKilled) << where;
        ++killed_;
      } else {
        EXPECT_EQ(run.status, 0) << where << "\n" << run.err;
      }
      const bool appended = board_.read(log).value_or("").find(line) != std::string::npos;
      if (appended) written_.push_back(line);
      check(c, where);
      if (at == nullptr || HasFatalFailure()) return;
    }
  }

  // Killed at a random instant of a run, nodes appending all the while.
  // `seed` picks the instants: cases that split one sweep between them,
  // to run side by side, each take their own.
  void at_random_instants(const Case& c, int runs, unsigned seed = 20240917) {
    std::mt19937 random(seed);
    // How long a whole run takes, to aim the kills within it.
    board_.reset(c.registry, c.log, start_settings(c));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(board_.command(c.args).status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::uniform_int_distribution<long> instant(0, took.count() + took.count() / 4);
    for (int i = 0; i < runs; ++i) {
      board_.reset(c.registry, c.log, start_settings(c));
      const int pid = board_.start_command(c.args);
      ASSERT_GT(pid, 0);
      std::atomic<bool> running = true;
      std::thread nodes([&] {
        while (running) {
          nodes_append();
          std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
      });
      std::this_thread::sleep_for(std::chrono::microseconds(instant(random)));
      ::kill(pid, SIGKILL);
      const SeamRun run = board_.wait_for(pid);
      running = false;
      nodes.join();
      ++runs_;
      killed_ += run.status == kKilled;
      check(c, c.args[0] + " killed at random, run " + std::to_string(i));
      if (HasFatalFailure()) return;
    }
  }

  Case install() const {
    return {{"install"}, kOther + "\x1a", kOther + entry_, kLog, kLog + kAnnouncement};
  }
  Case install_again() const {
    return {{"install", "--again"},
            kOther + entry_ + "\x1a",
            kOther + entry_ + entry_,
            kLog + "\x1a",
            kLog + kAnnouncement};
  }
  // An entry of this IGM naming an older module directory: install puts
  // the current one in its place, and announces nothing.
  Case replacing_install() const {
    const std::string stale = expected_entry("C:\\OLD\\ORVEK\\", board_.lord_dir());
    return {{"install"}, kOther + stale + "\x1a", kOther + entry_ + "\x1a", kLog, kLog};
  }
  Case uninstall(const std::string& filler = kLater) const {
    return {{"uninstall"},
            kOther + entry_ + filler + entry_ + "\x1a",
            kOther + filler + "\x1a",
            kLog,
            kLog};
  }
  // A new module directory given: the settings saved and the entry
  // replaced in place, as one change.
  Case install_new_module_dir() const {
    const std::string moved = board_.root() + "/igm2/";
    return {{"install", "--module-dir", moved},
            kOther + entry_ + "\x1a",
            kOther + expected_entry(moved, board_.lord_dir()) + "\x1a",
            kLog,
            kLog,
            false,
            "SYSOP\r\nBBS\r\n" + board_.lord_dir() + "\r\n" + moved + "\r\n"};
  }
  // A first install, every value given and no settings yet.
  Case first_install() const {
    return {{"install", "--lord-dir", board_.lord_dir(), "--module-dir", board_.module_dir(),
             "--sysop", "sysop", "--bbs", "bbs"},
            kOther + "\x1a",
            kOther + entry_,
            kLog,
            kLog + kAnnouncement,
            true,
            plain_};
  }
  Case configure() const {
    return {
        {"configure", "--sysop", "another sysop"}, kOther + "\x1a", kOther + "\x1a", kLog, kLog};
  }

  Board board_;
  std::string plain_;
  std::string entry_;
  std::vector<std::string> written_;
  int lines_ = 0;
  int runs_ = 0, killed_ = 0, part_way_ = 0, node_lines_ = 0;
};

TEST_F(SeamKillSweep, InstallAtEveryCall) {
  at_every_call(install());
}
TEST_F(SeamKillSweep, InstallAgainAtEveryCall) {
  at_every_call(install_again());
}
TEST_F(SeamKillSweep, ReplacingInstallAtEveryCall) {
  at_every_call(replacing_install());
}
TEST_F(SeamKillSweep, UninstallAtEveryCall) {
  at_every_call(uninstall());
}
TEST_F(SeamKillSweep, UninstallWithABackupAtEveryCall) {
  Case c = uninstall();
  c.args.push_back("--backup");
  at_every_call(c);
}
// The settings and LORD's files one change: killed anywhere, then run
// again, both are old or both new, and nothing of the run is left.
TEST_F(SeamKillSweep, InstallOfANewModuleDirectoryAtEveryCall) {
  const std::string moved = board_.root() + "/igm2/";
  ASSERT_EQ(::mkdir(moved.c_str(), 0755), 0);
  write_file(moved + "ORVEKCFG.EXE", "MZ");
  at_every_call(install_new_module_dir());
}
TEST_F(SeamKillSweep, FirstInstallAtEveryCall) {
  at_every_call(first_install());
}
TEST_F(SeamKillSweep, ConfigureAtEveryCall) {
  at_every_call(configure());
}
// The instant a line was once written twice at: appended to
// between the install's last look and its append, killed before its
// journal says where the append landed. Each distance of the kill from
// the append is a case of its own, so that the three run side by side.
TEST_F(SeamKillSweep, InstallBesideALocklessAppendAtEveryCallKilledOneCallLater) {
  beside_a_lockless_append(install(), 1);
}
TEST_F(SeamKillSweep, InstallBesideALocklessAppendAtEveryCallKilledThreeCallsLater) {
  beside_a_lockless_append(install(), 3);
}
TEST_F(SeamKillSweep, InstallBesideALocklessAppendAtEveryCallKilledSixCallsLater) {
  beside_a_lockless_append(install(), 6);
}
TEST_F(SeamKillSweep, InstallAtRandomInstants) {
  at_random_instants(install(), 60);
}
TEST_F(SeamKillSweep, UninstallAtRandomInstants) {
  at_random_instants(uninstall(), 60);
}

// A rewrite of 12 MB: the kernel stops a write that large at a page when
// the program is killed; no line may be cut there, nor any be twice. Two
// cases of six runs each, side by side.
std::string twelve_megabytes_of_entries() {
  std::string filler;
  for (int i = 0; filler.size() < 12 * 1024 * 1024; ++i) {
    filler += "C:\\DOORS\\GAME" + std::to_string(i) + "\\GAME.EXE * C:\\LORD\\\r\n`2Game\r\n";
  }
  return filler;
}
TEST_F(SeamKillSweep, UninstallOfATwelveMegabyteFileAtRandomInstants) {
  at_random_instants(uninstall(twelve_megabytes_of_entries()), 6);
}
TEST_F(SeamKillSweep, UninstallOfATwelveMegabyteFileAtOtherRandomInstants) {
  at_random_instants(uninstall(twelve_megabytes_of_entries()), 6, 20261222);
}

// The screens' save and install killed before each call in turn: what a
// crash leaves, finished by the next run.
TEST_F(SeamKillSweep, TheScreensAtEveryCall) {
  const std::string settings = stored_form(plain_);
  const std::string saved = stored_form("NEW SYSOP\r\nBBS\r\n" + board_.lord_dir() + "\r\n" +
                                        board_.module_dir() + "\r\n");
  const Case c = install();
  for (const Operator who : {Operator::Configure, Operator::Install}) {
    const bool save = who == Operator::Configure;
    board_.reset(c.registry, c.log, settings);
    const SeamRun whole = board_.screens(who, SeamFault{}, "new sysop", "bbs");
    for (int nth = 1;; ++nth) {
      if (!kill_leaves_new_files(whole, nth)) continue;
      board_.reset(c.registry, c.log, settings);
      SeamFault fault;
      fault.nth = nth;
      fault.kill = true;
      const SeamRun run = board_.screens(who, fault, "new sysop", "bbs");
      const SeamCall* at = run.failed_call();
      const std::string where =
          std::string(save ? "save" : "install") + " killed at call " + std::to_string(nth);
      ++runs_;
      const std::string now = board_.read(board_.settings_file()).value_or("missing");
      if (at != nullptr) {
        EXPECT_EQ(run.status, kKilled) << where;
        EXPECT_EQ(run.out, "") << where;
        ++killed_;
        // The save empties the settings first, then stores the new ones
        // whole; the install leaves them as they are.
        EXPECT_TRUE(now == settings || (save && (now.empty() || now == saved)))
            << where << ": ORVEK.DAT holds " << now.size() << " bytes";
      } else {
        EXPECT_EQ(run.status, 0) << where << "\n" << run.err;
        EXPECT_EQ(now, save ? saved : settings) << where;
      }
      if (save) {
        EXPECT_EQ(board_.read(board_.registry_file()), c.registry) << where;
        EXPECT_EQ(board_.read(board_.log_file()), c.log) << where;
      } else {
        nodes_append();
        check(c, where);
      }
      if (at == nullptr || HasFatalFailure()) break;
    }
  }
}

}  // namespace
