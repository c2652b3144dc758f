// SPDX-License-Identifier: MIT
// The installer run by root on a board whose directories belong to the
// board's account, as an adversary holding that account would try it: a
// user made for the test owns the module's and LORD's directories and
// plants links to root-only files, a second name of one, and a journal of
// its own. Nothing of the root-only file may reach a file the user can
// read, nothing may be written to it, and each run must say why it
// stopped. Then 15 installs at once from 15 directories, 40 rounds: one
// entry and one announcement each round.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/orvek_binary.h"
#include "faults/binary_run.h"
#include "faults/seam_run.h"
#include "support/command_run.h"
#include "support/figures.h"
#include "support/lord_bytes.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kSecret = "root:$6$TOPSECRET$hash:19000:0:99999:7:::\n";
const std::string kVictim = "VICTIM LINE\r\n\x1a";
const std::string kRegistry = "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
const std::string kLog = "  `2The bard sang of a dragon.\r\n";

// A user of the host made for one test, removed again when it ends.
class TemporaryUser {
 public:
  TemporaryUser() {
    name_ = "orvekt" + std::to_string(::getpid() % 100000);
    for (int tries = 0; tries < 20 && !made_; ++tries) {
      // useradd waits for nobody: another test may hold /etc/passwd's lock.
      made_ = std::system(
                  ("useradd -M -N -s /usr/sbin/nologin " + name_ + " 2>/dev/null").c_str()) == 0;
      if (!made_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (const passwd* pw = made_ ? ::getpwnam(name_.c_str()) : nullptr) {
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
    }
  }
  ~TemporaryUser() {
    for (int tries = 0; made_ && tries < 20; ++tries) {
      if (std::system(("userdel " + name_ + " 2>/dev/null").c_str()) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  TemporaryUser(const TemporaryUser&) = delete;
  TemporaryUser& operator=(const TemporaryUser&) = delete;
  bool made() const { return made_ && uid_ != 0; }
  uid_t uid() const { return uid_; }
  // Runs `body` as this user in a child process: its exit status.
  int run_as(const std::function<int()>& body) const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0) ::_exit(254);
      ::_exit(body() & 0xFF);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string name_;
  bool made_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

class SharedBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a user of its own (CI runs as root)";
    ASSERT_TRUE(user_.made()) << "useradd failed";
    // The user reaches its directories; the root-only files stay out of reach.
    for (const std::string& d :
         {board_.root(), board_.work_dir(), board_.lord_dir(), board_.module_dir()}) {
      ASSERT_EQ(::chown(d.c_str(), user_.uid(), static_cast<gid_t>(-1)), 0) << d;
    }
    write_file(secrets_ / "shadow", kSecret);
    write_file(secrets_ / "victim", kVictim);
    plain_ = "SYSOP\r\nBBS\r\n" + board_.lord_dir() + "\r\n" + board_.module_dir() + "\r\n";
  }

  // As the user: a link `name` to `target`, in place of what was there.
  void plant_link(const std::string& name, const std::string& target) {
    EXPECT_EQ(user_.run_as([&] {
      ::unlink(name.c_str());
      return ::symlink(target.c_str(), name.c_str()) == 0 ? 0 : 1;
    }),
              0);
  }

  // As the user, every file under the board's directories: none may hold
  // any of the secret, nor a temporary copy be left there.
  void expect_nothing_leaked(const std::string& where) {
    const int found = user_.run_as([&] {
      int leaks = 0;
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(board_.root(), ec)) {
        if (e.path().filename() == "decode.$$$") ++leaks;
        if (e.is_symlink(ec) || !e.is_regular_file(ec)) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.find("TOPSECRET") != std::string::npos) ++leaks;
        if (bytes.find(stored_form("TOPSECRET")) != std::string::npos) ++leaks;
      }
      return leaks;
    });
    EXPECT_EQ(found, 0) << where << ": the user can read the secret";
    EXPECT_EQ(read_file(secrets_ / "shadow"), kSecret);
    EXPECT_EQ(read_file(secrets_ / "victim"), kVictim) << where << ": the victim was written";
  }

  CommandResult command(const std::vector<std::string>& args) {
    return run_as_script(orvek_binary(), args, {.cwd = board_.work_dir()});
  }

  TemporaryUser user_;
  Board board_;
  TempDir secrets_;  // root's own, mode 0700
  std::string plain_;
};

TEST_F(SharedBoard, ALinkToARootOnlyFileIsNeitherReadNorWrittenAndTheRunSaysWhy) {
  struct Case {
    const char* name;
    std::string link;
    const char* target;
  } cases[] = {
      {"ORVEK.DAT a link to a root-only file", board_.work_dir() + "/ORVEK.DAT", "shadow"},
      {"3RDPARTY.DAT a link to a root-only file", board_.lord_dir() + "3RDPARTY.DAT", "victim"},
      {"LOGNOW.TXT a link to a root-only file", board_.lord_dir() + "LOGNOW.TXT", "victim"},
      {"the LORD directory a link to root's",
       board_.lord_dir().substr(0, board_.lord_dir().size() - 1), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // status and uninstall never open LOGNOW.TXT.
    const bool log = c.link == board_.lord_dir() + "LOGNOW.TXT";
    for (const std::vector<std::string>& args :
         log ? std::vector<std::vector<std::string>>{{"install"}}
             : std::vector<std::vector<std::string>>{{"status"}, {"install"}, {"uninstall"}}) {
      board_.reset(kRegistry, kLog, stored_form(plain_));
      if (c.target[0] != '\0') {
        plant_link(c.link, secrets_ / c.target);
      } else {
        // LORD's files laid out in root's directory, the board's name for it a link.
        write_file(secrets_ / "3RDPARTY.DAT", kRegistry);
        write_file(secrets_ / "LOGNOW.TXT", kLog);
        fs::remove_all(c.link);
        plant_link(c.link, secrets_.path());
      }
      const CommandResult r = command(args);
      EXPECT_NE(r.status, 0) << args[0];
      EXPECT_NE(r.err.find("unsafe path"), std::string::npos) << args[0] << ": " << r.err;
      EXPECT_EQ(r.out.find("TOPSECRET"), std::string::npos) << r.out;
      EXPECT_EQ(r.err.find("TOPSECRET"), std::string::npos) << r.err;
      expect_nothing_leaked(c.name + (", " + args[0]));
      if (c.target[0] == '\0') {
        EXPECT_EQ(read_file(secrets_ / "3RDPARTY.DAT"), kRegistry);
        EXPECT_EQ(read_file(secrets_ / "LOGNOW.TXT"), kLog);
        fs::remove(c.link);
        fs::create_directory(c.link);
        ASSERT_EQ(::chown(c.link.c_str(), user_.uid(), static_cast<gid_t>(-1)), 0);
      }
    }
  }
  // The screens end with runtime error 5, saying why.
  board_.reset(kRegistry, kLog, stored_form(plain_));
  plant_link(board_.lord_dir() + "3RDPARTY.DAT", secrets_ / "victim");
  const SeamRun run = binary_screens(board_, Operator::Install);
  EXPECT_EQ(run.status, 5) << run.out << run.err << run.stuck_screen;
  EXPECT_NE(run.err.find("unsafe path"), std::string::npos) << run.err;
  expect_nothing_leaked("the install screen");
}

TEST_F(SharedBoard, ASecondNameOfARootOnlyFileIsNotWritten) {
  board_.reset(kRegistry, kLog, stored_form(plain_));
  // Made by root here: the kernel may keep the user from linking a file it
  // cannot read, and the run must not rely on that.
  fs::remove(board_.lord_dir() + "LOGNOW.TXT");
  ASSERT_EQ(::link((secrets_ / "victim").c_str(), (board_.lord_dir() + "LOGNOW.TXT").c_str()), 0);
  const CommandResult r = command({"install"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("unsafe path"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(board_.lord_dir() + "3RDPARTY.DAT"), kRegistry);
  expect_nothing_leaked("a second name");
}

TEST_F(SharedBoard, AJournalPlantedByTheBoardsUserIsNeverReplayed) {
  const std::string journal = board_.lord_dir() + "ORVEK.JNL";
  for (const char* args : {"status", "install", "uninstall"}) {
    SCOPED_TRACE(args);
    board_.reset(kRegistry, kLog, stored_form(plain_));
    EXPECT_EQ(user_.run_as([&] {
      std::ofstream(journal, std::ios::binary) << "ORVEK JOURNAL 1\n" << kSecret;
      return ::chmod(journal.c_str(), 0600);
    }),
              0);
    const CommandResult r = command({args});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot finish the change an earlier run left in " + journal),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(board_.lord_dir() + "3RDPARTY.DAT"), kRegistry);
    EXPECT_EQ(read_file(board_.lord_dir() + "LOGNOW.TXT"), kLog);
    struct stat st {};
    ASSERT_EQ(::stat(journal.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user_.uid());
  }
}

// The usual layout: root runs in the board's directories, over plain files
// of the board's and of its own.
TEST_F(SharedBoard, RootInstallsAndUninstallsInTheBoardsDirectories) {
  board_.reset(kRegistry, kLog, stored_form(plain_));
  ASSERT_EQ(::chown((board_.lord_dir() + "3RDPARTY.DAT").c_str(), user_.uid(), -1), 0);
  CommandResult r = command({"install"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string entry = expected_entry(board_.module_dir(), board_.lord_dir());
  EXPECT_EQ(read_file(board_.lord_dir() + "3RDPARTY.DAT"), kRegistry + entry);
  r = command({"uninstall"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(board_.lord_dir() + "3RDPARTY.DAT"), kRegistry);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Of many installs at once, from directories of their own (so that no
// directory lock orders them), exactly one appends.
TEST(ConcurrentInstalls, FifteenAtOnceFromFifteenDirectoriesLeaveOneEntry) {
  Board board;
  TempDir dirs;
  const std::string plain =
      "SYSOP\r\nBBS\r\n" + board.lord_dir() + "\r\n" + board.module_dir() + "\r\n";
  const std::string entry = expected_entry(board.module_dir(), board.lord_dir());
  constexpr int kRuns = 15;
  constexpr int kRounds = 40;
  for (int i = 0; i < kRuns; ++i) {
    dirs.mkdir("w" + std::to_string(i));
    dirs.write("w" + std::to_string(i) + "/ORVEK.DAT", stored_form(plain));
  }
  int rounds_with_one = 0;
  for (int round = 0; round < kRounds; ++round) {
    board.reset(kRegistry + "\x1a", kLog, std::nullopt);
    std::vector<StartedCommand> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.push_back(
          start_command(orvek_binary(), {"install"}, {.cwd = dirs / ("w" + std::to_string(i))}));
    }
    int failed = 0;
    for (const StartedCommand& s : runs) failed += finish_command(s).status != 0;
    const std::string registry = read_file(board.lord_dir() + "3RDPARTY.DAT");
    const std::string log = read_file(board.lord_dir() + "LOGNOW.TXT");
    EXPECT_EQ(failed, 0) << "round " << round;
    EXPECT_EQ(count_of(registry, entry), 1u) << "round " << round;
    EXPECT_EQ(count_of(log, kAnnouncement), 1u) << "round " << round;
    rounds_with_one += count_of(registry, entry) == 1 && count_of(log, kAnnouncement) == 1;
  }
  EXPECT_EQ(rounds_with_one, kRounds);
  record_figure("shared_board", "concurrent_install_rounds", kRounds);
}

// A program that takes no lock appends a line every few milliseconds to
// 3RDPARTY.DAT while uninstall rewrites it, run after run: how many of its
// lines are lost (the README states the figure).
TEST(LocklessWriter, LinesLostDuringUninstalls) {
  Board board;
  const std::string plain =
      "SYSOP\r\nBBS\r\n" + board.lord_dir() + "\r\n" + board.module_dir() + "\r\n";
  const std::string entry = expected_entry(board.module_dir(), board.lord_dir());
  std::string filler;
  for (int i = 0; i < 2000; ++i)
    filler += "C:\\DOORS\\GAME" + std::to_string(i) + "\\G.EXE * C:\\LORD\\\r\n`2G\r\n";
  constexpr int kRuns = 60;
  int written = 0;
  int lost = 0;
  int failed = 0;
  for (int run = 0; run < kRuns; ++run) {
    board.reset(kRegistry + entry + filler + entry, kLog, stored_form(plain));
    std::atomic<bool> running = true;
    std::vector<std::string> lines;
    std::thread writer([&] {
      while (running) {
        lines.push_back("  `2NODE9: line " + std::to_string(lines.size()) + " of run " +
                        std::to_string(run) + ".\r\n");
        const int fd = ::open((board.lord_dir() + "3RDPARTY.DAT").c_str(), O_WRONLY | O_APPEND);
        if (fd >= 0) {
          [[maybe_unused]] const ssize_t n = ::write(fd, lines.back().data(), lines.back().size());
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const CommandResult r = run_as_script(orvek_binary(), {"uninstall"}, {.cwd = board.work_dir()});
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    running = false;
    writer.join();
    failed += r.status != 0;
    const std::string registry = read_file(board.lord_dir() + "3RDPARTY.DAT");
    for (const std::string& line : lines) {
      ++written;
      lost += count_of(registry, line) != 1;
    }
    if (r.status == 0) {
      EXPECT_EQ(count_of(registry, entry), 0u);
    }
  }
  record_figure("shared_board", "lockless_writer_uninstall_runs", kRuns);
  record_figure("shared_board", "lockless_writer_uninstall_failed", failed);
  record_figure("shared_board", "lockless_writer_lines", written);
  record_figure("shared_board", "lockless_writer_lines_lost", lost);
  // At most one line a run, in the instant between the last look at the
  // file's length and the cut.
  EXPECT_LE(lost, kRuns);
}

}  // namespace
