// SPDX-License-Identifier: MIT
// The fault tests' harness. A board (the working directory, LORD's and
// the module's) and one run on it of the program's screens or of one of
// its commands, in-process in a child of the test, with every call the
// file layer makes through a disk that logs it and, when asked, fails it,
// holds it or kills the child just before it. The screens get keys from
// an operator who reads the screen, and a clock that only moves when they
// pause; the parent gets the exit status, what was printed, every call
// made and what the screens did. Runs may be started side by side, each
// with records of its own.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "faults/call_log.h"
#include "faults/menu_operator.h"
#include "support/temp_dir.h"

// The call of the seam to fail: the `nth` call named `call` (a Disk
// method's name: "open", "openat", "pread", "lock_record" ...; empty: a
// call of any name) fails with `error`; with `short_write` a write or
// pwrite stores half of its bytes and says so; with `kill` the child is
// killed outright just before it, as by SIGKILL. nth 0: nothing fails.
struct SeamFault {
  std::string call;
  int nth = 0;
  int error = 0;
  bool short_write = false;
  bool kill = false;
  // Only calls on a file whose name ends so count (empty: every file).
  std::string name_ends;
  // Run in the child just before the chosen call: another program acting
  // at that instant, or a signal arriving.
  std::function<void()> before;
  // The chosen call is then made all the same: `before` only.
  bool only_before = false;
  // The chosen call is held this many milliseconds first, once the run has
  // marked that it is there (Board::wait_held): another program acts while
  // the run is inside that window.
  int hold_ms = 0;
  // Run in the child just before every call, given its name: another
  // program that keeps acting while the run goes on.
  std::function<void(const char* call)> before_each;
  // Every lock (lock_record, lock_flock) fails with ENOLCK, as on a file
  // system that keeps none.
  bool no_locks = false;
};

// One call the file layer made, as the disk saw it (its call: the Disk
// method's name).
using SeamCall = LoggedCall;

struct SeamRun {
  int status = -1;  // as the shell would see it: 128 + 9 when killed
  std::string out;  // standard output
  std::string err;  // standard error
  std::vector<SeamCall> calls;
  // The screens only.
  int restores = 0;          // times the terminal was put back
  int misses_shown = 0;      // a directory asked for again, or "run CONFIG first"
  std::string stuck_screen;  // the screen, when it waited for a key the operator had none for

  const SeamCall* failed_call() const;
  // How many calls of each name were made.
  std::map<std::string, int> counts() const;
};

// A board: the working directory, LORD's directory and the module's,
// under one fresh directory.
class Board {
 public:
  Board();
  std::string root() const { return dir_.path(); }
  std::string work_dir() const { return dir_ / "work"; }
  std::string lord_dir() const { return dir_ / "lord/"; }
  std::string module_dir() const { return dir_ / "igm/"; }
  std::string registry_file() const { return lord_dir() + "3RDPARTY.DAT"; }
  std::string log_file() const { return lord_dir() + "LOGNOW.TXT"; }
  std::string settings_file() const { return work_dir() + "/ORVEK.DAT"; }

  // Lays the files out afresh: LORD's two files, the module's executable,
  // and ORVEK.DAT holding `settings` (none: absent); anything else in the
  // working and LORD directories removed.
  void reset(const std::string& registry, const std::string& log,
             const std::optional<std::string>& settings) const;
  std::optional<std::string> read(const std::string& path) const;
  std::vector<std::string> work_files() const;

  // The screens, driven by `who` (a Configure operator types `sysop` and
  // `bbs` and this board's directories).
  SeamRun screens(Operator who, const SeamFault& fault, const std::string& sysop = "",
                  const std::string& bbs = "") const;
  // A command line, as main runs it.
  SeamRun command(const std::vector<std::string>& args, const SeamFault& fault = {}) const;
  // `body` in the child, in the working directory, under the fault: its
  // return value is the exit status.
  SeamRun in_child(const SeamFault& fault, const std::function<int()>& body) const;

  // The same, started and left to run while the test acts (a child of the
  // test's, its records kept apart until it is waited for); 0 when it
  // could not be started.
  int start_command(const std::vector<std::string>& args, const SeamFault& fault = {}) const;
  int start_screens(Operator who, const SeamFault& fault, const std::string& sysop = "",
                    const std::string& bbs = "") const;
  SeamRun wait_for(int pid) const;
  // Waits until the started run `pid` is held at its chosen call (see
  // SeamFault::hold_ms); false if it did not get there in time.
  bool wait_held(int pid, int timeout_ms) const;

  // A fresh directory for one run's records (its log of calls, what it
  // printed), outside the board's working and LORD directories.
  std::string new_records() const;

 private:
  int start_child(const std::string& records, const SeamFault& fault,
                  const std::function<int()>& body) const;
  TempDir dir_;
  mutable int runs_ = 0;
  mutable std::map<int, std::string> records_;  // a started run's, by its process
};

// Whether a failure of `call`, one of `run`'s, is a read fault (161 for an
// I/O error) rather than a write fault (160): a read, a seek, a look, the
// last steps of an open, or a call on a file open for reading.
bool fails_as_read(const SeamRun& run, const SeamCall& call);
// Whether `call` only looks for a file (an open and its last steps, a look
// at a name, a directory's list of names): a probe turns its failure into
// an answer ("not found") rather than an error.
bool is_look(const SeamRun& run, const SeamCall& call);
