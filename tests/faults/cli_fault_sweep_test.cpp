// The fault sweep of the commands. configure, install and uninstall are run
// again and again in the real binary, failing the 1st, the 2nd, the 3rd ...
// file operation in turn (reads, seeks and stats among them) with each kind
// of fault, until a run passes its last operation untouched. A run whose
// fault fails a check (a file looked for and not found) ends with status 1
// and changes nothing; any other faulted run ends with the runtime error
// the fault maps to, told on standard error with standard output empty;
// and every file holds its old bytes or its new ones, never a part of
// either. The same sweep with the program killed before each operation
// shows that the next run finishes what a crash leaves half made. One file, longer than most: the
// cases share the sweep loop and the LORD files' contents it checks against.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "faults/fault_run.h"
#include "support/figures.h"
#include "support/lord_bytes.h"
#include "support/stored_form.h"

namespace {

struct Kind {
  const char* label;
  int error;
  bool short_write;
  bool kill;
  int read_code;   // the runtime error of a failure that fails_as_read
  int write_code;  // of any other failure
};

constexpr Kind kKinds[] = {
    {"ENOSPC", 28, false, false, 101, 101},    {"EIO", 5, false, false, 161, 160},
    {"EACCES", 13, false, false, 5, 5},        {"EMFILE", 24, false, false, 4, 4},
    {"short write", 0, true, false, 101, 101},
};
constexpr Kind kKilled = {"killed", 0, false, true, 0, 0};
constexpr int kKilledStatus = 128 + 9;
constexpr int kMostOperations = 200;

const std::string kOtherEntry = "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
const std::string kLaterEntry = "C:\\DOORS\\LATER\\LATER.EXE * C:\\LORD\\\r\n`2Later \xfa\r\n";
const std::string kOldLog = "  `2The bard sang of a dragon.\r\n";

struct Figures {
  int runs = 0;
  int faults = 0;
  int checks_failed = 0;  // a probe's open failed: status 1, nothing changed
  int files = 0;
  int killed_part_way = 0;  // killed with a LORD file between its old and new bytes
  LookFaults looks;         // faults that hit a read, a seek or a stat
};

Figures& totals() {
  static Figures f;
  return f;
}

std::vector<Figure> figures_of(const Figures& f) {
  std::vector<Figure> figures = {
      count_figure("runs", f.runs), count_figure("faults_injected", f.faults),
      count_figure("refused_at_a_probe", f.checks_failed), count_figure("files_checked", f.files),
      count_figure("killed_part_way_finished_by_the_next_run", f.killed_part_way)};
  for (Figure& look : f.looks.figures()) figures.push_back(std::move(look));
  return figures;
}

[[maybe_unused]] const bool kKept =
    keep_figures_at_end("command_fault_sweep", [] { return figures_of(totals()); });

// Where a command starts from, and what each file may hold once it ends.
struct Case {
  std::vector<std::string> args;
  std::string registry;  // 3RDPARTY.DAT before
  std::string settings;  // ORVEK.DAT before (stored form)
  // The files' contents once the command has done its work.
  std::string new_registry;
  std::string new_log;
  std::string new_settings;
};

// Each kind of fault is a case of its own, so that the kinds run side by
// side.
class CommandFaultSweep : public ::testing::TestWithParam<Kind> {
 protected:
  std::string settings_for(const std::string& sysop, const std::string& bbs) const {
    return stored_form(sysop + "\r\n" + bbs + "\r\n" + box_.lord_dir() + "\r\n" +
                       box_.module_dir() + "\r\n");
  }
  std::string entry() const { return expected_entry(box_.module_dir(), box_.lord_dir()); }
  std::string registry_file() const { return box_.lord_dir() + "3RDPARTY.DAT"; }
  std::string log_file() const { return box_.lord_dir() + "LOGNOW.TXT"; }
  std::string settings_file() const { return box_.work_dir() + "/ORVEK.DAT"; }

  // One file must hold one of `allowed`.
  void expect_one_of(const std::string& path, const std::vector<std::string>& allowed,
                     const std::string& where) {
    ++figures_.files;
    const std::optional<std::string> bytes = box_.read(path);
    ASSERT_TRUE(bytes.has_value()) << where << ": " << path << " is missing";
    bool found = false;
    for (const std::string& a : allowed) found = found || *bytes == a;
    EXPECT_TRUE(found) << where << ": " << path << " holds " << bytes->size()
                       << " bytes that are none of its allowed contents";
  }

  void sweep(const Case& c, const Kind& kind) {
    const std::string old_registry = c.registry;
    for (int nth = 1; nth <= kMostOperations; ++nth) {
      box_.reset(c.registry, kOldLog, c.settings);
      Fault fault;
      fault.nth = nth;
      fault.error = kind.error;
      fault.short_write = kind.short_write;
      fault.kill = kind.kill;
      const RunOutcome run = box_.run(Script::Command, fault, "", "", c.args);
      const Operation* failed = run.failed_operation();
      const std::string where = c.args[0] + ", " + kind.label + " on operation " +
                                std::to_string(nth) +
                                (failed ? " (" + failed->op + " " + failed->name + ")" : "");
      ++figures_.runs;
      if (failed) ++figures_.faults;
      if (failed) figures_.looks.count(*failed);
      ASSERT_TRUE(run.status.has_value()) << where << ": the run did not end";
      // Only a program killed outright can leave a temporary copy behind.
      if (!kind.kill) {
        for (const std::string& name : box_.work_files()) {
          EXPECT_EQ(name.find(".$$$"), std::string::npos) << where << ": " << name << " left";
        }
      }

      std::vector<std::string> registry = {old_registry, c.new_registry};
      std::vector<std::string> log = {kOldLog, c.new_log};
      std::vector<std::string> settings = {c.settings, c.new_settings};
      if (!failed || (!kind.kill && run.status == 0)) {
        // Untouched, or the fault hit a look whose answer is only that
        // (is the settings file there?) and the real open then worked:
        // the whole change is made, and said.
        EXPECT_EQ(run.status, 0) << where << "\n" << run.stderr_text;
        if (failed) {
          EXPECT_TRUE(is_look(*failed)) << where << ": success after a failed " << failed->op;
        }
        EXPECT_EQ(run.stderr_text, "") << where;
        registry = {c.new_registry};
        log = {c.new_log};
        settings = {c.new_settings};
      } else if (kind.kill) {
        EXPECT_EQ(run.status, kKilledStatus) << where;
        const std::optional<std::string> now = box_.read(registry_file());
        const std::optional<std::string> log_now = box_.read(log_file());
        if ((now != old_registry && now != c.new_registry) ||
            (log_now != kOldLog && log_now != c.new_log)) {
          ++figures_.killed_part_way;
        }
        // The next run, whatever it is, first finishes what the killed one
        // left half made.
        const RunOutcome next = box_.run(Script::Command, Fault{}, "", "", {"status"});
        EXPECT_TRUE(next.status == 0 || next.status == 1)
            << where << ": the next run ended " << next.status.value_or(-1) << "\n"
            << next.stderr_text;
        if (c.new_registry != old_registry && c.new_log != kOldLog) {
          EXPECT_EQ(box_.read(registry_file()) == c.new_registry,
                    box_.read(log_file()) == c.new_log)
              << where << ": killed and run again, one LORD file changed without the other";
        }
      } else if (run.status == 1) {
        // A file looked for and not found, or found and not readable: the
        // command stops before any change.
        ++figures_.checks_failed;
        EXPECT_TRUE(is_look(*failed)) << where << ": status 1 after a failed " << failed->op;
        EXPECT_TRUE(run.stderr_text.find("not found") != std::string::npos ||
                    run.stderr_text.find("cannot read") != std::string::npos)
            << where << ": " << run.stderr_text;
        EXPECT_EQ(run.stdout_text, "") << where;
        registry = {old_registry};
        log = {kOldLog};
        settings = {c.settings};
      } else {
        // The status of a failed file operation; its DOS number in the line.
        const int code = fails_as_read(*failed) ? kind.read_code : kind.write_code;
        EXPECT_EQ(run.status, code == 33 ? 4 : 3) << where << "\nstderr: " << run.stderr_text;
        char number[32];
        std::snprintf(number, sizeof number, "(runtime error %03d at ", code);
        EXPECT_NE(run.stderr_text.find(number), std::string::npos) << where << run.stderr_text;
        EXPECT_EQ(run.stdout_text, "") << where << ": results written after an error";
        static const std::regex line(
            R"((?:.*\n)*orvek-install: .* \(runtime error \d{3} at [0-9A-F]{4}:[0-9A-F]{4}\)\n)");
        EXPECT_TRUE(std::regex_match(run.stderr_text, line)) << where << ": " << run.stderr_text;
      }
      expect_one_of(registry_file(), registry, where);
      expect_one_of(log_file(), log, where);
      expect_one_of(settings_file(), settings, where);
      // LORD's two files change together, or neither does.
      if (!kind.kill && failed && c.new_registry != old_registry && c.new_log != kOldLog) {
        EXPECT_EQ(box_.read(registry_file()) == c.new_registry && c.new_registry != old_registry,
                  box_.read(log_file()) == c.new_log && c.new_log != kOldLog)
            << where << ": one LORD file changed without the other";
      }
      // The settings change with LORD's files, or neither does: only the
      // rename that puts the new settings in place, once LORD's files have
      // changed, can part them.
      const bool settings_put_in_place =
          failed && failed->op == "rename" && failed->name.find("ORVEK.DAT") != std::string::npos;
      if (!kind.kill && failed && c.new_settings != c.settings && c.new_registry != old_registry &&
          !settings_put_in_place) {
        EXPECT_EQ(box_.read(registry_file()) == c.new_registry,
                  box_.read(settings_file()) == c.new_settings)
            << where << ": the settings and LORD's files parted";
      }
      if (!failed) {
        std::printf("[fault sweep] %s, %s: %zu operations, each failed in turn\n",
                    c.args[0].c_str(), kind.label, run.operations.size());
        EXPECT_GT(run.operations.size(), kind.short_write ? 0u : 3u) << where;
        return;
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
    ADD_FAILURE() << c.args[0] << ", " << kind.label << ": no run got past the last operation";
  }

  void sweep_all(const Case& c) {
    sweep(c, GetParam());
    std::printf("%s, %s:\n%s", c.args[0].c_str(), GetParam().label,
                figure_lines("command_fault_sweep", figures_of(figures_)).c_str());
  }

  void TearDown() override {
    Figures& t = totals();
    t.runs += figures_.runs;
    t.faults += figures_.faults;
    t.checks_failed += figures_.checks_failed;
    t.files += figures_.files;
    t.killed_part_way += figures_.killed_part_way;
    t.looks.add(figures_.looks);
  }

  Sandbox box_;
  Figures figures_;
};

TEST_P(CommandFaultSweep, Configure) {
  Case c;
  c.args = {"configure", "--lord-dir", box_.lord_dir(), "--module-dir", box_.module_dir(),
            "--sysop",   "new sysop",  "--bbs",         "the orvek bbs"};
  c.registry = kOtherEntry + "\x1a";
  c.settings = settings_for("OLD SYSOP", "OLD BBS");
  c.new_registry = c.registry;
  c.new_log = kOldLog;
  c.new_settings = settings_for("NEW SYSOP", "THE ORVEK BBS");
  sweep_all(c);
}

// New settings and a new entry: both or neither.
TEST_P(CommandFaultSweep, InstallWithNewSettings) {
  Case c;
  c.args = {"install", "--sysop", "new sysop"};
  c.registry = kOtherEntry + "\x1a";
  c.settings = settings_for("SYSOP", "BBS");
  c.new_registry = kOtherEntry + entry();
  c.new_log = kOldLog + kAnnouncement;
  c.new_settings = settings_for("NEW SYSOP", "BBS");
  sweep_all(c);
}

TEST_P(CommandFaultSweep, Install) {
  Case c;
  c.args = {"install"};
  c.registry = kOtherEntry + "\x1a";
  c.settings = settings_for("SYSOP", "BBS");
  c.new_registry = kOtherEntry + entry();
  c.new_log = kOldLog + kAnnouncement;
  c.new_settings = c.settings;
  sweep_all(c);
}

TEST_P(CommandFaultSweep, Uninstall) {
  Case c;
  c.args = {"uninstall"};
  c.registry = kOtherEntry + entry() + kLaterEntry + entry() + "\x1a";
  c.settings = settings_for("SYSOP", "BBS");
  c.new_registry = kOtherEntry + kLaterEntry + "\x1a";
  c.new_log = kOldLog;
  c.new_settings = c.settings;
  sweep_all(c);
}

std::vector<Kind> every_kind() {
  std::vector<Kind> kinds(std::begin(kKinds), std::end(kKinds));
  kinds.push_back(kKilled);
  return kinds;
}

INSTANTIATE_TEST_SUITE_P(EachKind, CommandFaultSweep, ::testing::ValuesIn(every_kind()),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           std::string name = info.param.label;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

// Another program appends a line to 3RDPARTY.DAT while uninstall is held
// just before it writes: one that takes the lock waits and adds its line
// after the rewrite, one that takes none has its line moved down behind the
// rewritten bytes. Either way the line is kept.
TEST(UninstallOnALiveBoard, AnotherProgramsLineAppendedMeanwhileIsKept) {
  Sandbox box;
  const std::string entry = expected_entry(box.module_dir(), box.lord_dir());
  const std::string plain =
      "SYSOP\r\nBBS\r\n" + box.lord_dir() + "\r\n" + box.module_dir() + "\r\n";
  const std::string foreign = "  `2NODE2: Barak entered the realm.\r\n";
  for (const bool take_lock : {true, false}) {
    SCOPED_TRACE(take_lock ? "the writer takes the lock" : "the writer takes no lock");
    box.reset(kOtherEntry + entry + kLaterEntry + entry, kOldLog, stored_form(plain));
    Fault fault;
    fault.pause_op = "pwrite";  // the rewrite writes where it aims
    fault.pause_name = "/3RDPARTY.DAT";
    fault.pause_ms = 800;
    std::thread writer([&] {
      if (box.wait_paused(10000))
        append_as_another_program(box.lord_dir() + "3RDPARTY.DAT", foreign, take_lock);
    });
    const RunOutcome run = box.run(Script::Command, fault, "", "", {"uninstall"});
    writer.join();
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(box.read(box.lord_dir() + "3RDPARTY.DAT"), kOtherEntry + kLaterEntry + foreign);
    EXPECT_EQ(box.read(box.lord_dir() + "LOGNOW.TXT"), kOldLog);
  }
}

// Reading a LORD file's last bytes, to find its Ctrl-Z, fails with an I/O
// error: the install ends with the read fault (161) and neither file
// changes. Taken as the file's end instead, the failed read would leave the
// Ctrl-Z in place and put the new lines after it, where LORD never reads.
TEST(ReadFaults, AFailedReadOfAFilesEndInstallsNothing) {
  Sandbox box;
  const std::string plain =
      "SYSOP\r\nBBS\r\n" + box.lord_dir() + "\r\n" + box.module_dir() + "\r\n";
  const std::string registry = kOtherEntry + "\x1a";
  const std::string log = kOldLog + "\x1a";
  struct Run {
    Script script;
    std::vector<std::string> args;
    const char* file;
  } runs[] = {
      {Script::Install, {}, "/3RDPARTY.DAT"},
      {Script::Command, {"install"}, "/LOGNOW.TXT"},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(std::string(r.args.empty() ? "the install screen" : "install") + ", " + r.file);
    box.reset(registry, log, stored_form(plain));
    Fault fault;
    fault.pause_op = "pread";
    fault.pause_name = r.file;
    fault.pause_error = EIO;
    const RunOutcome run = box.run(r.script, fault, "", "", r.args);
    ASSERT_NE(run.failed_operation(), nullptr) << "no read of " << r.file << " was failed";
    // The screens end with the DOS number; a command with a status of its own.
    EXPECT_EQ(run.status, r.args.empty() ? 161 : 3) << run.stdout_text << run.stderr_text;
    EXPECT_NE((run.stdout_text + run.stderr_text).find("untime error 161 at "), std::string::npos)
        << run.stdout_text << run.stderr_text;
    EXPECT_EQ(box.read(box.lord_dir() + "3RDPARTY.DAT"), registry);
    EXPECT_EQ(box.read(box.lord_dir() + "LOGNOW.TXT"), log);
  }
}

// A signal that comes while the change is being written (held inside the
// sync of 3RDPARTY.DAT) lets it finish: both files get their lines, the
// command says so, then dies by the signal.
TEST(SignalFaults, ASignalWhileTheChangeIsWrittenLetsItFinish) {
  Sandbox box;
  const std::string plain =
      "SYSOP\r\nBBS\r\n" + box.lord_dir() + "\r\n" + box.module_dir() + "\r\n";
  const std::string entry =
      box.module_dir() + "ORVEK.EXE * " + box.lord_dir() + "\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";
  box.reset(kOtherEntry, kOldLog, stored_form(plain));
  Fault fault;
  fault.pause_op = "fsync";
  fault.pause_name = "/3RDPARTY.DAT";
  fault.pause_ms = 800;
  std::thread signaller([&] {
    if (box.wait_paused(10000) && box.paused_pid() > 0) ::kill(box.paused_pid(), SIGTERM);
  });
  const RunOutcome run = box.run(Script::Command, fault, "", "", {"install"});
  signaller.join();
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.stdout_text << run.stderr_text;
  EXPECT_NE(run.stdout_text.find("Ended by SIGTERM: the change under way was finished."),
            std::string::npos)
      << run.stdout_text;
  EXPECT_EQ(box.read(box.lord_dir() + "3RDPARTY.DAT"), kOtherEntry + entry);
  EXPECT_EQ(box.read(box.lord_dir() + "LOGNOW.TXT"), kOldLog + kAnnouncement);
}

}  // namespace
