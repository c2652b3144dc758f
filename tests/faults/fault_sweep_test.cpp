// The fault sweep. A configuration save and an install are run again and
// again in the real binary, failing the 1st, the 2nd, the 3rd ... file
// operation in turn (reads, seeks and stats among them) with each kind of
// fault, until a run passes its last operation untouched. Every run must
// end with the runtime error that the fault maps to, print exactly one
// runtime error line, leave the terminal in its modes, and lose nothing:
// the settings file holds its old stored bytes or its new ones, and LORD's
// files their old bytes or their old bytes and the complete new lines. The
// same sweep with the program killed before each operation shows what is
// left when it cannot clean up. One file, longer than most: every case
// shares the sandbox, the two clean runs that give the settings' old and
// new bytes, and the sweep loop whose runs the checks judge.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "faults/fault_run.h"
#include "support/figures.h"
#include "support/lord_bytes.h"

namespace {

struct FaultKind {
  const char* label;
  int error;
  bool short_write;
  bool kill = false;
};

constexpr FaultKind kKinds[] = {
    {"ENOSPC", 28, false}, {"EIO", 5, false},        {"EACCES", 13, false},
    {"EMFILE", 24, false}, {"short write", 0, true},
};

// The program killed before an operation: what a crash or a power cut
// leaves, less what the disk's cache loses.
constexpr FaultKind kKilled = {"killed", 0, false, true};
constexpr int kKilledStatus = 128 + 9;

// No run of either script comes near this many file operations.
constexpr int kMostOperations = 200;

struct Figures {
  int runs = 0;
  int faults = 0;
  int ends = 0;
  int files = 0;
  int probes_missed = 0;          // a probe's open failed: shown as a miss, no error
  int installed_then_failed = 0;  // both LORD files kept their lines, yet an error
  int partly_installed = 0;       // killed, then one LORD file new and not the other
  int left_cut = 0;               // killed part-way through LORD's files' change
  int temporaries_left = 0;       // runs that left "encode.$$$" or "decode.$$$"
  LookFaults looks;               // faults that hit a read, a seek or a stat
};

Figures& totals() {
  static Figures f;
  return f;
}

std::vector<Figure> figures_of(const Figures& f) {
  std::vector<Figure> figures = {
      count_figure("runs", f.runs),
      count_figure("faults_injected", f.faults),
      count_figure("ends_observed", f.ends),
      count_figure("files_checked", f.files),
      count_figure("probe_misses", f.probes_missed),
      count_figure("installed_before_their_error", f.installed_then_failed),
      count_figure("killed_then_run_again_with_one_lord_file_changed", f.partly_installed),
      count_figure("killed_part_way_through_the_change", f.left_cut),
      count_figure("runs_leaving_a_temporary_file", f.temporaries_left)};
  for (Figure& look : f.looks.figures()) figures.push_back(std::move(look));
  return figures;
}

void print_figures(const std::string& what, const Figures& f) {
  std::printf("%s:\n%s", what.c_str(), figure_lines("fault_sweep", figures_of(f)).c_str());
}

[[maybe_unused]] const bool kKept =
    keep_figures_at_end("fault_sweep", [] { return figures_of(totals()); });

// The runtime error a fault ends the program with: the host's error number
// mapped to DOS's, a full disk for a short write, and for an I/O error a
// read fault (161) or a write fault (160), as fails_as_read tells.
int expected_code(const FaultKind& kind, const Operation& op) {
  if (kind.short_write) return 101;
  switch (kind.error) {
    case 28:
      return 101;
    case 13:
      return 5;
    case 24:
      return 4;
    case 5:
      return fails_as_read(op) ? 161 : 160;
  }
  return -1;
}

const std::string kOldRegistry =
    "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n\x1a";
const std::string kOldRegistryCut =
    "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
const std::string kOldLog = "  `2The bard sang of a dragon.\r\n";

std::string entry_for(const Sandbox& box) {
  return expected_entry(box.module_dir(), box.lord_dir());
}

bool has_temporary(const Sandbox& box) {
  for (const std::string& name : box.work_files()) {
    if (name == "encode.$$$" || name == "decode.$$$") return true;
  }
  return false;
}

class FaultSweep : public ::testing::Test {
 protected:
  // Two clean configuration runs give the settings file's old and new
  // stored bytes.
  static void SetUpTestSuite() {
    box_ = new Sandbox;
    box_->reset(kOldRegistry, kOldLog, std::nullopt);
    RunOutcome first = box_->run(Script::Configure, Fault{}, "old sysop", "old bbs");
    ASSERT_EQ(first.status, 0) << first.stuck_screen << first.stderr_text;
    old_settings_ = *box_->read(box_->work_dir() + "/ORVEK.DAT");
    box_->reset(kOldRegistry, kOldLog, old_settings_);
    RunOutcome second = box_->run(Script::Configure, Fault{}, "new sysop", "the orvek bbs");
    ASSERT_EQ(second.status, 0) << second.stuck_screen << second.stderr_text;
    new_settings_ = *box_->read(box_->work_dir() + "/ORVEK.DAT");
  }
  static void TearDownTestSuite() {
    delete box_;
    box_ = nullptr;
  }

  // Runs `script` under every fault of `kind`, one operation at a time
  // (from the `first`, every `step`th), calling `check` on each run;
  // returns the number of operations of the untouched run.
  int sweep(
      Script script, const FaultKind& kind, const std::string& sysop, const std::string& bbs,
      const std::optional<std::string>& settings,
      const std::function<void(const RunOutcome&, const Operation*, const std::string&)>& check,
      int first = 1, int step = 1) {
    for (int nth = first; nth <= kMostOperations; nth += step) {
      box_->reset(kOldRegistry, kOldLog, settings);
      Fault fault;
      fault.nth = nth;
      fault.error = kind.error;
      fault.short_write = kind.short_write;
      fault.kill = kind.kill;
      const RunOutcome run = box_->run(script, fault, sysop, bbs);
      const Operation* failed = run.failed_operation();
      const std::string where = std::string(kind.label) + " on operation " + std::to_string(nth) +
                                (failed ? " (" + failed->op + " " + failed->name + ")" : "");
      ++figures_.runs;
      if (failed) ++figures_.faults;
      if (failed) figures_.looks.count(*failed);
      if (run.status) ++figures_.ends;
      if (has_temporary(*box_)) ++figures_.temporaries_left;
      // Only a program killed outright can leave a temporary copy behind.
      if (!kind.kill) {
        EXPECT_FALSE(has_temporary(*box_)) << where << ": a temporary file is left";
      }
      EXPECT_TRUE(run.stuck_screen.empty()) << where << ": the run stuck at\n" << run.stuck_screen;
      EXPECT_TRUE(run.status.has_value()) << where << ": the run did not end";
      EXPECT_FALSE(run.modes_before.empty()) << where;
      // A killed program cannot put the terminal back.
      if (!(kind.kill && failed)) {
        EXPECT_EQ(run.modes_after, run.modes_before) << where << ": terminal modes not restored";
      }
      check(run, failed, where);
      if (!failed) {
        std::printf("[fault sweep] %s: %zu operations, each failed in turn\n", kind.label,
                    run.operations.size());
        return static_cast<int>(run.operations.size());
      }
      if (::testing::Test::HasFatalFailure()) return nth;
    }
    ADD_FAILURE() << kind.label << ": no run got past the last operation";
    return kMostOperations;
  }

  // The end a failed operation must give: its runtime error, one line of it.
  void expect_runtime_error(const RunOutcome& run, int code, const std::string& where) {
    EXPECT_EQ(run.status, code) << where << "\nstdout: " << run.stdout_text
                                << "stderr: " << run.stderr_text;
    static const std::regex line(R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\n)");
    std::smatch m;
    const bool one_line = std::regex_match(run.stdout_text, m, line);
    EXPECT_TRUE(one_line) << where << ": standard output is \"" << run.stdout_text << "\"";
    if (one_line) {
      EXPECT_EQ(std::stoi(m[1].str()), code) << where;
    }
    EXPECT_EQ(run.stderr_text.rfind("orvek-install: ", 0), 0u)
        << where << ": standard error is \"" << run.stderr_text << "\"";
  }

  void expect_clean_end(const RunOutcome& run, const std::string& where) {
    EXPECT_EQ(run.status, 0) << where << "\nstdout: " << run.stdout_text
                             << "stderr: " << run.stderr_text;
    EXPECT_EQ(run.stdout_text, "") << where;
  }

  // A file that must hold one of the given contents.
  void expect_one_of(const std::string& path, const std::vector<const std::string*>& allowed,
                     const std::string& what, const std::string& where) {
    ++figures_.files;
    const std::optional<std::string> bytes = box_->read(path);
    ASSERT_TRUE(bytes.has_value()) << where << ": " << what << " is missing";
    bool found = false;
    for (const std::string* a : allowed) found = found || *bytes == *a;
    EXPECT_TRUE(found) << where << ": " << what << " holds " << bytes->size()
                       << " bytes that are none of its allowed contents";
  }

  static Sandbox* box_;
  static std::string old_settings_;
  static std::string new_settings_;
  Figures figures_;

  void TearDown() override {
    Figures& t = totals();
    t.runs += figures_.runs;
    t.faults += figures_.faults;
    t.ends += figures_.ends;
    t.files += figures_.files;
    t.probes_missed += figures_.probes_missed;
    t.installed_then_failed += figures_.installed_then_failed;
    t.partly_installed += figures_.partly_installed;
    t.left_cut += figures_.left_cut;
    t.temporaries_left += figures_.temporaries_left;
    t.looks.add(figures_.looks);
  }
};

Sandbox* FaultSweep::box_ = nullptr;
std::string FaultSweep::old_settings_;
std::string FaultSweep::new_settings_;

TEST_F(FaultSweep, TheCleanRunsStoreTheSettingsScrambled) {
  const std::string plain =
      "NEW SYSOP\r\nTHE ORVEK BBS\r\n" + box_->lord_dir() + "\r\n" + box_->module_dir() + "\r\n";
  EXPECT_EQ(new_settings_.size(), plain.size());
  EXPECT_NE(new_settings_, plain);
  EXPECT_EQ(new_settings_.find("SYSOP"), std::string::npos);
  EXPECT_NE(old_settings_, new_settings_);
}

// Each kind of fault is two cases of its own, the odd operations and the
// even ones, so that they run side by side: a miss of a probe, which most
// of the configuration save's operations belong to, shows for two seconds.
struct SweepHalf {
  FaultKind kind;
  int first;  // 1: the odd operations, 2: the even ones
};

std::vector<SweepHalf> halves() {
  std::vector<SweepHalf> all;
  for (const FaultKind& kind : kKinds) {
    for (int first : {1, 2}) all.push_back({kind, first});
  }
  return all;
}

class FaultSweepOfKind : public FaultSweep, public ::testing::WithParamInterface<SweepHalf> {
 protected:
  const FaultKind& kind() const { return GetParam().kind; }
  int first() const { return GetParam().first; }
  std::string label() const {
    return std::string(kind().label) + (first() == 1 ? ", odd" : ", even");
  }
};

TEST_P(FaultSweepOfKind, ConfigurationSaveUnderEveryFault) {
  const std::string empty;
  const FaultKind& kind = this->kind();
  const int operations = sweep(
      Script::Configure, kind, "new sysop", "the orvek bbs", old_settings_,
      [&](const RunOutcome& run, const Operation* failed, const std::string& where) {
        // A failed probe is a directory not found: shown, then asked again.
        // Only the probes look into the LORD and module directories here.
        auto under = [&](const std::string& dir) {
          return failed->name.rfind(dir.substr(0, dir.size() - 1), 0) == 0;
        };
        const bool probe =
            failed && is_look(*failed) && (under(box_->lord_dir()) || under(box_->module_dir()));
        if (!failed || probe) {
          expect_clean_end(run, where);
          EXPECT_EQ(run.misses_shown, probe ? 1 : 0) << where;
          if (probe) ++figures_.probes_missed;
          expect_one_of(box_->work_dir() + "/ORVEK.DAT", {&new_settings_}, "ORVEK.DAT", where);
        } else {
          expect_runtime_error(run, expected_code(kind, *failed), where);
          expect_one_of(box_->work_dir() + "/ORVEK.DAT", {&old_settings_, &empty, &new_settings_},
                        "ORVEK.DAT", where);
        }
        expect_one_of(box_->lord_dir() + "3RDPARTY.DAT", {&kOldRegistry}, "3RDPARTY.DAT", where);
        expect_one_of(box_->lord_dir() + "LOGNOW.TXT", {&kOldLog}, "LOGNOW.TXT", where);
      },
      first(), 2);
  EXPECT_GT(operations, kind.short_write ? 0 : 8) << label();
  print_figures("configuration save, " + label(), figures_);
}

TEST_P(FaultSweepOfKind, InstallUnderEveryFault) {
  const std::string new_registry = kOldRegistryCut + entry_for(*box_);
  const std::string new_log = kOldLog + kAnnouncement;
  const FaultKind& kind = this->kind();
  const int operations = sweep(
      Script::Install, kind, "", "", new_settings_,
      [&](const RunOutcome& run, const Operation* failed, const std::string& where) {
        // The looks at the settings file up to its first close are the
        // probe for it: a failure there reads as no settings, and nothing
        // is installed.
        bool probe = false;
        for (const Operation& op : run.operations) {
          if (op.name != box_->work_dir() + "/ORVEK.DAT") continue;
          if (op.failed) probe = is_look(op);
          if (op.failed || op.op == "close") break;
        }
        const std::string registry = box_->lord_dir() + "3RDPARTY.DAT";
        const std::string log = box_->lord_dir() + "LOGNOW.TXT";
        // A directory in which the journal may not be created: the
        // appends are made without it.
        const bool unjournaled = failed && kind.error == 13 && failed->op == "open" &&
                                 failed->name == box_->lord_dir() + "ORVEKJNL.$$$";
        if (unjournaled) {
          expect_clean_end(run, where);
          expect_one_of(registry, {&new_registry}, "3RDPARTY.DAT", where);
          expect_one_of(log, {&new_log}, "LOGNOW.TXT", where);
        } else if (!failed || probe) {
          expect_clean_end(run, where);
          EXPECT_EQ(run.misses_shown, probe ? 1 : 0) << where;
          if (probe) ++figures_.probes_missed;
          expect_one_of(registry, {probe ? &kOldRegistry : &new_registry}, "3RDPARTY.DAT", where);
          expect_one_of(log, {probe ? &kOldLog : &new_log}, "LOGNOW.TXT", where);
        } else {
          expect_runtime_error(run, expected_code(kind, *failed), where);
          expect_one_of(registry, {&kOldRegistry, &new_registry}, "3RDPARTY.DAT", where);
          expect_one_of(log, {&kOldLog, &new_log}, "LOGNOW.TXT", where);
          // Both of LORD's files have the new lines, or neither has.
          EXPECT_EQ(box_->read(registry) == new_registry, box_->read(log) == new_log) << where;
          if (box_->read(registry) == new_registry) ++figures_.installed_then_failed;
        }
        expect_one_of(box_->work_dir() + "/ORVEK.DAT", {&new_settings_}, "ORVEK.DAT", where);
      },
      first(), 2);
  EXPECT_GT(operations, kind.short_write ? 1 : 10) << label();
  print_figures("install, " + label(), figures_);
}

INSTANTIATE_TEST_SUITE_P(EachKind, FaultSweepOfKind, ::testing::ValuesIn(halves()),
                         [](const ::testing::TestParamInfo<SweepHalf>& info) {
                           std::string name = info.param.kind.label;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name + (info.param.first == 1 ? "_odd" : "_even");
                         });

TEST_F(FaultSweep, ConfigurationSaveKilledBeforeEveryOperation) {
  const std::string empty;
  const int operations = sweep(
      Script::Configure, kKilled, "new sysop", "the orvek bbs", old_settings_,
      [&](const RunOutcome& run, const Operation* failed, const std::string& where) {
        const std::string settings = box_->work_dir() + "/ORVEK.DAT";
        if (failed) {
          EXPECT_EQ(run.status, kKilledStatus) << where;
          EXPECT_EQ(run.stdout_text, "") << where;
          expect_one_of(settings, {&old_settings_, &empty, &new_settings_}, "ORVEK.DAT", where);
        } else {
          expect_clean_end(run, where);
          expect_one_of(settings, {&new_settings_}, "ORVEK.DAT", where);
        }
        expect_one_of(box_->lord_dir() + "3RDPARTY.DAT", {&kOldRegistry}, "3RDPARTY.DAT", where);
        expect_one_of(box_->lord_dir() + "LOGNOW.TXT", {&kOldLog}, "LOGNOW.TXT", where);
      });
  EXPECT_GT(operations, 8);
  print_figures("configuration save, killed", figures_);
}

// Killed, the program cannot take back what it wrote: LORD's files may be
// left part-way through the change (its journal beside them). The next
// run, whatever it is, finishes the change first: both files then hold
// their new lines, or both their old ones, never one without the other.
TEST_F(FaultSweep, InstallKilledBeforeEveryOperation) {
  const std::string new_registry = kOldRegistryCut + entry_for(*box_);
  const std::string new_log = kOldLog + kAnnouncement;
  const int operations = sweep(
      Script::Install, kKilled, "", "", new_settings_,
      [&](const RunOutcome& run, const Operation* failed, const std::string& where) {
        const std::string registry = box_->lord_dir() + "3RDPARTY.DAT";
        const std::string log = box_->lord_dir() + "LOGNOW.TXT";
        if (failed) {
          EXPECT_EQ(run.status, kKilledStatus) << where;
          EXPECT_EQ(run.stdout_text, "") << where;
          const bool whole =
              (box_->read(registry) == kOldRegistry || box_->read(registry) == new_registry) &&
              (box_->read(log) == kOldLog || box_->read(log) == new_log);
          if (!whole) ++figures_.left_cut;
          const RunOutcome next = box_->run(Script::Command, Fault{}, "", "", {"status"});
          EXPECT_TRUE(next.status == 0 || next.status == 1)
              << where << ": the next run ended " << next.status.value_or(-1) << "\n"
              << next.stderr_text;
          expect_one_of(registry, {&kOldRegistry, &new_registry}, "3RDPARTY.DAT", where);
          expect_one_of(log, {&kOldLog, &new_log}, "LOGNOW.TXT", where);
          const bool registry_new = box_->read(registry) == new_registry;
          const bool log_new = box_->read(log) == new_log;
          EXPECT_EQ(registry_new, log_new) << where << ": one LORD file changed without the other";
          if (registry_new != log_new) ++figures_.partly_installed;
        } else {
          expect_clean_end(run, where);
          expect_one_of(registry, {&new_registry}, "3RDPARTY.DAT", where);
          expect_one_of(log, {&new_log}, "LOGNOW.TXT", where);
        }
        expect_one_of(box_->work_dir() + "/ORVEK.DAT", {&new_settings_}, "ORVEK.DAT", where);
      });
  EXPECT_GT(operations, 10);
  print_figures("install, killed", figures_);
}

}  // namespace
