// SPDX-License-Identifier: MIT
// The fault sweep, through the file layer's seam. The configuration save
// and the install at the screens, and the configure, install and
// uninstall commands, are run again and again in a child of the test,
// failing the 1st, the 2nd, the 3rd ... call of each kind the run makes
// (every kind the file layer calls: opens, reads, writes, syncs, looks,
// renames, locks ...) with each kind of fault (under the sanitizers, the
// kinds of fault taking the calls in turn), until a run passes its last
// call of that kind untouched. Every run must end as the fault calls for
// (a probe's miss shown and asked again, a runtime error told once, or a
// refusal that changes nothing), put the terminal back, leave no temporary
// file, and lose nothing: the settings file holds its old stored bytes or
// its new ones, and LORD's files their old bytes or their old bytes and
// the complete new lines, both or neither. One file, longer than most: the
// cases share the board, the sweep loop and the checks that judge its runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "faults/seam_run.h"
#include "support/figures.h"
#include "support/lord_bytes.h"
#include "support/sanitized.h"
#include "support/screen_texts.h"
#include "support/stored_form.h"

namespace {

struct ErrorKind {
  const char* label;
  int error;
  bool short_write;
};

constexpr ErrorKind kErrors[] = {
    {"ENOSPC", ENOSPC, false}, {"EIO", EIO, false},      {"EACCES", EACCES, false},
    {"EMFILE", EMFILE, false}, {"short_write", 0, true},
};

// The calls a failure of which is a failed file operation; the locks are
// swept apart (a lock that fails is not an I/O error).
bool is_lock(const std::string& call) {
  return call == "lock_record" || call == "lock_flock";
}
bool can_fail_with(const ErrorKind& kind, const std::string& call) {
  if (is_lock(call) || call == "close_place") return false;
  return !kind.short_write || call == "write" || call == "pwrite";
}

// Whether the sweep of `kind` fails the `nth` call named `call`. Every
// kind fails every call it can, but under the sanitizers, where each run
// costs several times as much: there the error numbers take the calls of
// a name in turn (the 1st EIO, the 2nd EACCES, the 3rd EMFILE ...), so
// that every call the run makes is still failed once, the program's way
// out of it walked under the checks, and every error number still fails
// calls of every name; a short write, which only a write can meet, still
// cuts every write. What differs between the error numbers at one call,
// the runtime error each maps to, is the same few lines for every call,
// and the default preset sweeps each kind whole.
bool fails_in_this_build(const ErrorKind& kind, const std::string& call, int nth) {
  if (!kSanitizedBuild || kind.short_write) return true;
  std::vector<const char*> kinds;
  for (const ErrorKind& k : kErrors) {
    if (!k.short_write && can_fail_with(k, call)) kinds.push_back(k.label);
  }
  return std::strcmp(kinds[static_cast<std::size_t>(nth) % kinds.size()], kind.label) == 0;
}

// The runtime error a fault ends the program with: the host's error number
// mapped to DOS's, a full disk for a short write, and for an I/O error a
// read fault (161) or a write fault (160).
int expected_code(const ErrorKind& kind, const SeamRun& run, const SeamCall& call) {
  if (kind.short_write) return 101;
  switch (kind.error) {
    case ENOSPC:
      return 101;
    case EACCES:
      return 5;
    case EMFILE:
      return 4;
    case EIO:
      return fails_as_read(run, call) ? 161 : 160;
  }
  return -1;
}

const std::string kOtherEntry = "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
const std::string kLaterEntry = "C:\\DOORS\\LATER\\LATER.EXE * C:\\LORD\\\r\n`2Later \xfa\r\n";
const std::string kOldRegistry = kOtherEntry + "\x1a";
const std::string kOldLog = "  `2The bard sang of a dragon.\r\n";

// What a run starts from and what each file may hold once it is done.
struct Case {
  std::string registry;
  std::string settings;
  std::string new_registry, new_log, new_settings;
  // The configuration save empties the settings file first: a run it
  // fails may leave it empty.
  bool may_empty_settings = false;
  // New settings saved with LORD's change, both or neither.
  bool settings_with_the_change = false;
};

// What a case counted, reported as the test's own properties.
struct Counts {
  int runs = 0;
  int probe_misses = 0;  // a probe's look failed: shown as a miss, asked again
  int refusals = 0;      // a command's probe failed: status 1, nothing changed
  int runtime_errors = 0;
  int installed_before_their_error = 0;  // both LORD files new, then an error
  std::map<std::string, int> failed;     // runs that failed a call, by the call's name
  int files_checked = 0;
};

class SeamFaultSweep : public ::testing::TestWithParam<ErrorKind> {
 protected:
  std::string plain(const std::string& sysop, const std::string& bbs) const {
    return sysop + "\r\n" + bbs + "\r\n" + board_.lord_dir() + "\r\n" + board_.module_dir() +
           "\r\n";
  }
  std::string entry() const { return expected_entry(board_.module_dir(), board_.lord_dir()); }

  void expect_one_of(const std::string& path, const std::vector<std::string>& allowed,
                     const std::string& where) {
    ++counts_.files_checked;
    const std::optional<std::string> bytes = board_.read(path);
    ASSERT_TRUE(bytes.has_value()) << where << ": " << path << " is missing";
    bool found = false;
    for (const std::string& a : allowed) found = found || *bytes == a;
    EXPECT_TRUE(found) << where << ": " << path << " holds " << bytes->size()
                       << " bytes that are none of its allowed contents";
  }

  // The files after a run that made the whole change, or none of it, or
  // (failed) either.
  void expect_files(const Case& c, bool changed, bool unchanged, const std::string& where,
                    bool settings_put_in_place = false) {
    std::vector<std::string> registry, log, settings;
    if (changed) {
      registry.push_back(c.new_registry);
      log.push_back(c.new_log);
      settings.push_back(c.new_settings);
    }
    if (unchanged) {
      registry.push_back(c.registry);
      log.push_back(kOldLog);
      settings.push_back(c.settings);
      if (c.may_empty_settings) settings.emplace_back();
    }
    expect_one_of(board_.registry_file(), registry, where);
    expect_one_of(board_.log_file(), log, where);
    expect_one_of(board_.settings_file(), settings, where);
    const bool registry_new =
        board_.read(board_.registry_file()) == c.new_registry && c.new_registry != c.registry;
    const bool log_new = board_.read(board_.log_file()) == c.new_log && c.new_log != kOldLog;
    if (c.new_registry != c.registry && c.new_log != kOldLog) {
      EXPECT_EQ(registry_new, log_new) << where << ": one LORD file changed without the other";
    }
    // New settings change with LORD's files, or neither does: only the
    // rename that puts the new settings in place, once LORD's files have
    // changed, can part them.
    const bool settings_new = board_.read(board_.settings_file()) == c.new_settings;
    if (c.settings_with_the_change && c.new_registry != c.registry && !settings_put_in_place) {
      EXPECT_EQ(registry_new, settings_new) << where << ": the settings and LORD's files parted";
    }
    for (const std::string& name : board_.work_files()) {
      EXPECT_EQ(name.find(".$$$"), std::string::npos) << where << ": " << name << " left";
    }
  }

  // Runs `run` under every fault of the parameter's kind at every call of
  // each name the untouched run makes (under the sanitizers, those that
  // fall to its kind: fails_in_this_build), calling `judge` on each run.
  void sweep(
      const Case& c, const std::function<SeamRun(const SeamFault&)>& run,
      const std::function<void(const SeamRun&, const SeamCall*, const std::string&)>& judge) {
    const ErrorKind& kind = GetParam();
    board_.reset(c.registry, kOldLog, c.settings);
    const SeamRun clean = run(SeamFault{});
    judge(clean, nullptr, "untouched");
    ASSERT_FALSE(HasFatalFailure());
    int kinds_swept = 0;
    for (const auto& [call, made] : clean.counts()) {
      if (!can_fail_with(kind, call)) continue;
      ++kinds_swept;
      for (int nth = 1;; ++nth) {
        if (nth <= made && !fails_in_this_build(kind, call, nth)) continue;
        board_.reset(c.registry, kOldLog, c.settings);
        SeamFault fault;
        fault.call = call;
        fault.nth = nth;
        fault.error = kind.error;
        fault.short_write = kind.short_write;
        const SeamRun r = run(fault);
        ++counts_.runs;
        const SeamCall* failed = r.failed_call();
        const std::string where = std::string(kind.label) + " at " + call + " " +
                                  std::to_string(nth) + (failed ? " (" + failed->name + ")" : "");
        if (failed == nullptr) {
          EXPECT_GE(nth, made + 1) << where << ": fewer calls than the untouched run made";
          break;
        }
        ++counts_.failed[call];
        judge(r, failed, where);
        if (HasFatalFailure() || nth > 10 * made + 20) break;
      }
    }
    EXPECT_GT(kinds_swept, 0) << kind.label << ": the run made no call this fault can fail";
  }

  // The screens' end after a failed file operation: its runtime error,
  // told in one line on standard output once the terminal is back.
  void expect_runtime_error(const SeamRun& r, int code, const std::string& where) {
    ++counts_.runtime_errors;
    EXPECT_EQ(r.status, code) << where << "\nstdout: " << r.out << "stderr: " << r.err;
    static const std::regex line(kRuntimeErrorPattern);
    std::smatch m;
    const bool one_line = std::regex_match(r.out, m, line);
    EXPECT_TRUE(one_line) << where << ": standard output is \"" << r.out << "\"";
    if (one_line) {
      EXPECT_EQ(std::stoi(m[1].str()), code) << where;
    }
    EXPECT_EQ(r.err.rfind("orvek-install: ", 0), 0u)
        << where << ": standard error is \"" << r.err << "\"";
  }

  // `probe`: the fault hit the probe itself (the look for the file a
  // directory must hold, or for the settings), which must be shown as a
  // miss. A failed look elsewhere may change no answer at all.
  void screens_judge(const Case& c, const SeamRun& r, const SeamCall* failed, bool probe,
                     const std::string& where) {
    EXPECT_EQ(r.stuck_screen, "") << where << ": the screens stopped at\n" << r.stuck_screen;
    EXPECT_EQ(r.restores, 1) << where << ": the terminal was put back " << r.restores << " times";
    if (!failed || probe || (is_look(r, *failed) && r.status == 0)) {
      EXPECT_EQ(r.status, 0) << where << "\n" << r.out << r.err;
      EXPECT_EQ(r.out, "") << where;
      if (probe) {
        EXPECT_EQ(r.misses_shown, 1) << where;
      } else if (!failed) {
        EXPECT_EQ(r.misses_shown, 0) << where;
      }
      EXPECT_LE(r.misses_shown, 1) << where;
      counts_.probe_misses += r.misses_shown;
      // A refused install changes nothing; a directory asked for again is
      // then saved all the same.
      const bool refused = r.misses_shown > 0 && !c.may_empty_settings;
      expect_files(c, !refused, refused, where);
    } else {
      expect_runtime_error(r, expected_code(GetParam(), r, *failed), where);
      expect_files(c, true, true, where);
      counts_.installed_before_their_error +=
          c.new_log != kOldLog && board_.read(board_.log_file()) == c.new_log;
    }
  }

  // The command line `args` swept, each run judged as a command's.
  void sweep_command(const Case& c, const std::vector<std::string>& args) {
    sweep(
        c, [&](const SeamFault& f) { return board_.command(args, f); },
        [&](const SeamRun& r, const SeamCall* failed, const std::string& where) {
          command_judge(c, r, failed, where);
        });
  }

  void command_judge(const Case& c, const SeamRun& r, const SeamCall* failed,
                     const std::string& where) {
    if (!failed || r.status == 0) {
      // Untouched, or the fault hit a look whose answer is only that (is
      // the settings file there?) and the real open then worked.
      EXPECT_EQ(r.status, 0) << where << "\n" << r.err;
      if (failed) {
        EXPECT_TRUE(is_look(r, *failed)) << where << ": success after a failed call";
      }
      // Refused the journal's name for want of permission, the appends go
      // without it, and say so.
      const bool unjournaled = r.err.find("were made without a journal") != std::string::npos;
      if (unjournaled) {
        EXPECT_NE(where.find("ORVEKJNL.$$$"), std::string::npos) << where << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      } else {
        EXPECT_EQ(r.err, "") << where;
      }
      expect_files(c, true, false, where);
    } else if (r.status == 1) {
      // A file looked for and not found, or found and not readable: the
      // command stops before any change.
      ++counts_.refusals;
      EXPECT_TRUE(is_look(r, *failed)) << where << ": status 1 after a failed " << failed->call;
      EXPECT_TRUE(r.err.find("not found") != std::string::npos ||
                  r.err.find("cannot read") != std::string::npos)
          << where << ": " << r.err;
      EXPECT_EQ(r.out, "") << where;
      expect_files(c, false, true, where);
    } else {
      // The status of a failed file operation; its DOS number in the line.
      ++counts_.runtime_errors;
      const int code = expected_code(GetParam(), r, *failed);
      EXPECT_EQ(r.status, 3) << where << "\nstderr: " << r.err;
      char number[32];
      std::snprintf(number, sizeof number, "(runtime error %03d at ", code);
      EXPECT_NE(r.err.find(number), std::string::npos) << where << ": " << r.err;
      EXPECT_EQ(r.out, "") << where << ": results written after an error";
      static const std::regex line(
          R"((?:.*\n)*orvek-install: .* \(runtime error \d{3} at [0-9A-F]{4}:[0-9A-F]{4}\)\n)");
      EXPECT_TRUE(std::regex_match(r.err, line)) << where << ": " << r.err;
      const bool settings_put_in_place = (failed->call == "rename" || failed->call == "renameat") &&
                                         failed->name.find("ORVEK.DAT") != std::string::npos;
      expect_files(c, true, true, where, settings_put_in_place);
    }
  }

  // The screens' figures and the commands' apart: each counts what its
  // sweeps did.
  void TearDown() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const char* group =
        name.find("Command") != std::string::npos ? "commands_fault_sweep" : "screens_fault_sweep";
    record_figure(group, "runs", counts_.runs);
    if (counts_.probe_misses) record_figure(group, "probe_misses", counts_.probe_misses);
    if (counts_.refusals) record_figure(group, "refused_at_a_probe", counts_.refusals);
    record_figure(group, "runtime_errors", counts_.runtime_errors);
    if (counts_.installed_before_their_error) {
      record_figure(group, "installed_before_their_error", counts_.installed_before_their_error);
    }
    record_figure(group, "files_checked", counts_.files_checked);
    for (const auto& [call, runs] : counts_.failed) {
      record_figure(group, "runs_failing_" + call, runs);
    }
  }

  Board board_;
  Counts counts_;
};

TEST_P(SeamFaultSweep, ConfigurationSave) {
  Case c;
  c.registry = kOldRegistry;
  c.settings = stored_form(plain("OLD SYSOP", "OLD BBS"));
  c.new_registry = c.registry;
  c.new_log = kOldLog;
  c.new_settings = stored_form(plain("NEW SYSOP", "THE ORVEK BBS"));
  c.may_empty_settings = true;
  sweep(
      c,
      [&](const SeamFault& f) {
        return board_.screens(Operator::Configure, f, "new sysop", "the orvek bbs");
      },
      [&](const SeamRun& r, const SeamCall* failed, const std::string& where) {
        // A failed open or look of the file a directory must hold is a
        // probe's: the directory is not found, the miss shown and asked
        // again.
        const bool probe = failed && failed->call != "list_at" && is_look(r, *failed) &&
                           (failed->name == board_.registry_file() ||
                            failed->name == board_.module_dir() + "ORVEKCFG.EXE");
        screens_judge(c, r, failed, probe, where);
      });
}

TEST_P(SeamFaultSweep, InstallAtTheScreens) {
  Case c;
  c.registry = kOldRegistry;
  c.settings = stored_form(plain("SYSOP", "BBS"));
  c.new_registry = kOtherEntry + entry();
  c.new_log = kOldLog + kAnnouncement;
  c.new_settings = c.settings;
  sweep(
      c, [&](const SeamFault& f) { return board_.screens(Operator::Install, f); },
      [&](const SeamRun& r, const SeamCall* failed, const std::string& where) {
        // The looks at the settings file up to its first close are the
        // probe for it: a failure there reads as no settings.
        bool probe = false;
        for (const SeamCall& call : r.calls) {
          if (call.name != board_.settings_file()) continue;
          if (call.failed) probe = is_look(r, call);
          if (call.failed || call.call == "close") break;
        }
        screens_judge(c, r, failed, probe, where);
      });
}

TEST_P(SeamFaultSweep, ConfigureCommand) {
  Case c;
  c.registry = kOldRegistry;
  c.settings = stored_form(plain("OLD SYSOP", "OLD BBS"));
  c.new_registry = c.registry;
  c.new_log = kOldLog;
  c.new_settings = stored_form(plain("NEW SYSOP", "THE ORVEK BBS"));
  const std::vector<std::string> args = {
      "configure", "--lord-dir", board_.lord_dir(), "--module-dir", board_.module_dir(),
      "--sysop",   "new sysop",  "--bbs",           "the orvek bbs"};
  sweep_command(c, args);
}

TEST_P(SeamFaultSweep, InstallCommand) {
  Case c;
  c.registry = kOldRegistry;
  c.settings = stored_form(plain("SYSOP", "BBS"));
  c.new_registry = kOtherEntry + entry();
  c.new_log = kOldLog + kAnnouncement;
  c.new_settings = c.settings;
  sweep_command(c, {"install"});
}

// New settings and a new entry: both or neither.
TEST_P(SeamFaultSweep, InstallCommandWithNewSettings) {
  Case c;
  c.registry = kOldRegistry;
  c.settings = stored_form(plain("SYSOP", "BBS"));
  c.new_registry = kOtherEntry + entry();
  c.new_log = kOldLog + kAnnouncement;
  c.new_settings = stored_form(plain("NEW SYSOP", "BBS"));
  c.settings_with_the_change = true;
  sweep_command(c, {"install", "--sysop", "new sysop"});
}

TEST_P(SeamFaultSweep, UninstallCommand) {
  Case c;
  c.registry = kOtherEntry + entry() + kLaterEntry + entry() + "\x1a";
  c.settings = stored_form(plain("SYSOP", "BBS"));
  c.new_registry = kOtherEntry + kLaterEntry + "\x1a";
  c.new_log = kOldLog;
  c.new_settings = c.settings;
  sweep_command(c, {"uninstall"});
}

INSTANTIATE_TEST_SUITE_P(EachKind, SeamFaultSweep, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<ErrorKind>& info) {
                           return std::string(info.param.label);
                         });

// A lock of each kind the runs take fails in turn: on a file system that
// keeps no locks (ENOLCK), and held a moment by another program (EAGAIN
// once, then free). Either way the command or the screens go on and make
// the whole change.
TEST(SeamLockFaults, ALockThatIsMissingOrBusyOnceStillMakesTheChange) {
  Board board;
  const std::string plain =
      "SYSOP\r\nBBS\r\n" + board.lord_dir() + "\r\n" + board.module_dir() + "\r\n";
  const std::string entry = expected_entry(board.module_dir(), board.lord_dir());
  struct Run {
    const char* label;
    std::function<SeamRun(const SeamFault&)> run;
    std::string registry, new_registry, new_log;
  } runs[] = {
      {"install", [&](const SeamFault& f) { return board.command({"install"}, f); }, kOldRegistry,
       kOtherEntry + entry, kOldLog + kAnnouncement},
      {"the install screen",
       [&](const SeamFault& f) { return board.screens(Operator::Install, f); }, kOldRegistry,
       kOtherEntry + entry, kOldLog + kAnnouncement},
      {"uninstall", [&](const SeamFault& f) { return board.command({"uninstall"}, f); },
       kOtherEntry + entry + "\x1a", kOtherEntry + "\x1a", kOldLog},
  };
  int runs_made = 0;
  for (const Run& r : runs) {
    for (const char* call : {"lock_record", "lock_flock"}) {
      for (const int error : {ENOLCK, EAGAIN}) {
        for (int nth = 1;; ++nth) {
          board.reset(r.registry, kOldLog, stored_form(plain));
          SeamFault fault;
          fault.call = call;
          fault.nth = nth;
          fault.error = error;
          const SeamRun run = r.run(fault);
          if (run.failed_call() == nullptr) break;
          ++runs_made;
          const std::string where = std::string(r.label) + ", " + call + " " + std::to_string(nth) +
                                    (error == ENOLCK ? " without locks" : " busy once");
          EXPECT_EQ(run.status, 0) << where << "\n" << run.out << run.err;
          EXPECT_EQ(board.read(board.registry_file()), r.new_registry) << where;
          EXPECT_EQ(board.read(board.log_file()), r.new_log) << where;
          if (nth > 20) break;
        }
      }
    }
  }
  EXPECT_GT(runs_made, 0) << "no run took a lock";
  record_figure("lock_fault_sweep", "runs", runs_made);
}

}  // namespace
