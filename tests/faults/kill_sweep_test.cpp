// The kill sweep. install, install --again, a replacing install, uninstall and configure are
// killed outright (as by SIGKILL) before each file operation in turn, and
// at random instants, while nodes of LORD's append lines of their own to
// LORD's files as LORD does (taking the lock, cutting at a Ctrl-Z); then
// the program runs once more (status, which finishes what a killed run
// left, as every run does). Every node's line must then be there once and
// whole, and, those lines set aside, each LORD file must hold its old
// bytes or its new ones, never a splice, both old or both new. One file,
// longer than most: the cases share the sandbox, the nodes and the checks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_terminal.h"
#include "faults/fault_run.h"
#include "files/file_edit.h"
#include "support/command_run.h"
#include "support/figures.h"
#include "support/stored_form.h"

namespace {

const std::string kOther = "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
const std::string kLater = "C:\\DOORS\\LATER\\LATER.EXE * C:\\LORD\\\r\n`2Later\r\n";
const std::string kLog = "  `2The bard sang of a dragon.\r\n";
const std::string kAnnouncement =
    "  `8A crazed old man spread rumors about an old `%Q`7u`8or`7i`%x O`7r`8v`7e`%k ..\r\n"
    "                                 `8\xFA`7\xF9`%\xFE`7\xF9`8\xFA\r\n";

struct Figures {
  int runs = 0;              // runs of the program killed, or left to end
  int killed = 0;            // runs killed before they ended
  int part_way = 0;          // killed with a LORD file between its old and new bytes
  int one_file_changed = 0;  // after the next run: one LORD file new, the other old
  int spliced = 0;           // after the next run: a file neither old nor new
  int foreign_written = 0;   // lines the nodes appended
  int foreign_lost = 0;      // of those, not there once and whole
};

void print_figures(const Figures& f) {
  keep_figures_now("kill_sweep", {count_figure("runs", f.runs), count_figure("killed", f.killed),
                                  count_figure("killed_part_way", f.part_way),
                                  count_figure("one_file_changed", f.one_file_changed),
                                  count_figure("spliced_files", f.spliced),
                                  count_figure("node_lines", f.foreign_written),
                                  count_figure("node_lines_lost", f.foreign_lost)});
}

// A node of LORD's: appends `line` under the whole-file lock, cutting the
// file at a Ctrl-Z in its last 128 bytes first, as LORD's own appends do.
void node_appends(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << path;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_SETLKW, &lock), 0);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  const off_t from = size > 128 ? size - 128 : 0;
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  ASSERT_EQ(::pread(fd, tail.data(), tail.size(), from), static_cast<ssize_t>(tail.size()));
  const std::size_t z = tail.find('\x1a');
  const off_t end = z == std::string::npos ? size : from + static_cast<off_t>(z);
  ASSERT_EQ(::ftruncate(fd, end), 0);
  ASSERT_EQ(::pwrite(fd, line.data(), line.size(), end), static_cast<ssize_t>(line.size()));
  ::close(fd);
}

// What a command starts from and may end with.
struct Case {
  std::vector<std::string> args;
  std::string registry, new_registry;
  std::string log, new_log;
};

class KillSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    plain_ = "SYSOP\r\nBBS\r\n" + box_.lord_dir() + "\r\n" + box_.module_dir() + "\r\n";
    entry_ =
        box_.module_dir() + "ORVEK.EXE * " + box_.lord_dir() + "\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";
  }
  void TearDown() override { print_figures(figures_); }

  std::string registry_file() const { return box_.lord_dir() + "3RDPARTY.DAT"; }
  std::string log_file() const { return box_.lord_dir() + "LOGNOW.TXT"; }
  std::string node_line() {
    return "  `2NODE" + std::to_string(++lines_) + ": Barak was here.\r\n";
  }

  // A node appends a line to each of LORD's files.
  void nodes_append() {
    for (const std::string& f : {registry_file(), log_file()}) {
      const std::string line = node_line();
      node_appends(f, line);
      written_.push_back(line);
    }
  }

  // Once the program has run again: every node's line once and whole, and
  // each file, those lines set aside, old or new, both the same.
  void check(const Case& c, const std::string& where) {
    const RunOutcome next = box_.run(Script::Command, Fault{}, "", "", {"status"});
    EXPECT_TRUE(next.status == 0 || next.status == 1)
        << where << ": the next run ended " << next.status.value_or(-1) << "\n"
        << next.stderr_text;
    std::string registry = box_.read(registry_file()).value_or("");
    std::string log = box_.read(log_file()).value_or("");
    for (const std::string& line : written_) {
      ++figures_.foreign_written;
      std::string& file = registry.find(line) != std::string::npos ? registry : log;
      const std::size_t at = file.find(line);
      if (at == std::string::npos || file.find(line, at + 1) != std::string::npos) {
        ++figures_.foreign_lost;
        ADD_FAILURE() << where << ": a node's line is lost or twice: " << line;
        continue;
      }
      file.erase(at, line.size());
    }
    written_.clear();
    // A node cuts a Ctrl-Z it finds at the end, before or after the change.
    auto is = [](const std::string& bytes, const std::string& want) {
      return bytes == want || bytes == cut_for_append(want);
    };
    const bool registry_new = is(registry, c.new_registry) && c.new_registry != c.registry;
    const bool log_new = is(log, c.new_log) && c.new_log != c.log;
    if (!is(registry, c.registry) && !registry_new) {
      ++figures_.spliced;
      ADD_FAILURE() << where << ": 3RDPARTY.DAT is neither old nor new: " << registry.size();
    }
    if (!is(log, c.log) && !log_new) {
      ++figures_.spliced;
      ADD_FAILURE() << where << ": LOGNOW.TXT is neither old nor new: " << log.size();
    }
    if (c.new_registry != c.registry && c.new_log != c.log && registry_new != log_new) {
      ++figures_.one_file_changed;
      ADD_FAILURE() << where << ": one LORD file changed and not the other";
    }
  }

  void note_part_way(const Case& c) {
    const auto r = box_.read(registry_file());
    const auto l = box_.read(log_file());
    figures_.part_way += (r != c.registry && r != c.new_registry) || (l != c.log && l != c.new_log);
  }

  // Killed before each file operation in turn; a node appends; run again.
  void at_every_operation(const Case& c) {
    for (int nth = 1;; ++nth) {
      box_.reset(c.registry, c.log, stored_form(plain_));
      Fault fault;
      fault.nth = nth;
      fault.kill = true;
      const RunOutcome run = box_.run(Script::Command, fault, "", "", c.args);
      const std::string where = c.args[0] + " killed at operation " + std::to_string(nth);
      ++figures_.runs;
      ASSERT_TRUE(run.status.has_value()) << where << ": the run did not end";
      const bool killed = run.failed_operation() != nullptr;
      if (killed) {
        ++figures_.killed;
        note_part_way(c);
      }
      nodes_append();
      check(c, where);
      if (!killed || HasFatalFailure()) return;
    }
  }

  // Killed at a random instant of a run, nodes appending all the while.
  // `seed` picks the instants: cases that split one sweep between them,
  // to run side by side, each take their own.
  void at_random_instants(const Case& c, int runs, unsigned seed = 20240917) {
    std::mt19937 random(seed);
    // How long a whole run takes, to aim the kills within it.
    box_.reset(c.registry, c.log, stored_form(plain_));
    const auto start = std::chrono::steady_clock::now();
    run_command(orvek_binary(), c.args, {.cwd = box_.work_dir()});
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::uniform_int_distribution<long> instant(0, took.count() + took.count() / 4);
    for (int i = 0; i < runs; ++i) {
      box_.reset(c.registry, c.log, stored_form(plain_));
      std::atomic<bool> running = true;
      std::thread nodes([&] {
        while (running) {
          nodes_append();
          std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
      });
      const StartedCommand started =
          start_command(orvek_binary(), c.args, {.cwd = box_.work_dir()});
      std::this_thread::sleep_for(std::chrono::microseconds(instant(random)));
      ::kill(started.pid, SIGKILL);
      const CommandResult result = finish_command(started);
      running = false;
      nodes.join();
      ++figures_.runs;
      if (result.status == 128 + SIGKILL) ++figures_.killed;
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
    const std::string stale =
        "C:\\OLD\\ORVEK\\ORVEK.EXE * " + box_.lord_dir() + "\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";
    return {{"install"}, kOther + stale + "\x1a", kOther + entry_ + "\x1a", kLog, kLog};
  }
  Case uninstall(const std::string& filler = kLater) const {
    return {{"uninstall"},
            kOther + entry_ + filler + entry_ + "\x1a",
            kOther + filler + "\x1a",
            kLog,
            kLog};
  }
  Case configure() const {
    return {
        {"configure", "--sysop", "another sysop"}, kOther + "\x1a", kOther + "\x1a", kLog, kLog};
  }

  Sandbox box_;
  std::string plain_;
  std::string entry_;
  std::vector<std::string> written_;
  int lines_ = 0;
  Figures figures_;
};

TEST_F(KillSweep, InstallAtEveryOperation) {
  at_every_operation(install());
}
TEST_F(KillSweep, InstallAgainAtEveryOperation) {
  at_every_operation(install_again());
}
TEST_F(KillSweep, ReplacingInstallAtEveryOperation) {
  at_every_operation(replacing_install());
}
TEST_F(KillSweep, UninstallAtEveryOperation) {
  at_every_operation(uninstall());
}
TEST_F(KillSweep, ConfigureAtEveryOperation) {
  at_every_operation(configure());
}
TEST_F(KillSweep, InstallAtRandomInstants) {
  at_random_instants(install(), 60);
}
TEST_F(KillSweep, UninstallAtRandomInstants) {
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
TEST_F(KillSweep, UninstallOfATwelveMegabyteFileAtRandomInstants) {
  at_random_instants(uninstall(twelve_megabytes_of_entries()), 6);
}
TEST_F(KillSweep, UninstallOfATwelveMegabyteFileAtOtherRandomInstants) {
  at_random_instants(uninstall(twelve_megabytes_of_entries()), 6, 20261222);
}

}  // namespace
