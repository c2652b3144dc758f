// SPDX-License-Identifier: MIT
// One run of the real orvek-install in a pseudo-terminal, in a sandbox
// whose file operations the fault library counts and, when asked, makes
// fail. A shell wrapper records the exit status, standard output and
// standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "faults/call_log.h"
#include "support/other_program.h"
#include "support/temp_dir.h"

// The fault to inject: the nth counted operation fails with `error`, or,
// with `short_write`, the nth write stores only half its bytes, or, with
// `kill`, the program is killed just before the nth operation. nth 0
// injects nothing and only counts.
struct Fault {
  int nth = 0;
  int error = 0;
  bool short_write = false;
  bool kill = false;
  // The first operation `pause_op` ("open", "write", "fsync" ...) on a file
  // whose name ends in `pause_name` is held back `pause_ms` milliseconds,
  // so that another process can act while the program is inside that
  // window (Sandbox::wait_paused tells when); with `pause_error` it then
  // fails with that error.
  std::string pause_op;
  std::string pause_name;
  int pause_ms = 0;
  int pause_error = 0;
  // Advisory locks fail with ENOLCK, as on a file system without them.
  bool no_locks = false;
};

// One file operation the library saw, as it reported it (its call: open,
// read, write, fsync, ftruncate, close, rename, unlink ...).
using Operation = LoggedCall;

// What the operator does in a run.
enum class Script {
  Configure,  // C, L dir, M dir, S name, B name, Q; then Q Y
  Install,    // I; then Q Y
  Command,    // no keys: the program runs with the arguments given, to its end
};

struct RunOutcome {
  std::optional<int> status;  // nothing: the run did not end in time
  std::string stdout_text;
  std::string stderr_text;
  std::vector<Operation> operations;
  std::string stuck_screen;  // the screen when a wait timed out, else empty
};

// The sandbox: the program's working directory, a LORD directory and the
// module's directory, all under one directory the fault library watches.
class Sandbox {
 public:
  Sandbox();
  // A sandbox for a second run at the same time in the directories of
  // `first`: only its records (status, output, report) are its own.
  explicit Sandbox(const Sandbox* first);
  std::string root() const { return box_; }
  std::string work_dir() const { return box_ + "/work"; }
  std::string lord_dir() const { return box_ + "/lord/"; }
  std::string module_dir() const { return box_ + "/igm/"; }

  // Lays the files out afresh: LORD's two files with `registry` and `log`,
  // the module's executable, and "ORVEK.DAT" holding `settings` (none:
  // absent). Anything else in the working directory and the LORD directory
  // is removed.
  void reset(const std::string& registry, const std::string& log,
             const std::optional<std::string>& settings);

  // A file's bytes, or nothing when it is missing.
  std::optional<std::string> read(const std::string& path) const;
  std::vector<std::string> work_files() const;

  RunOutcome run(Script script, const Fault& fault, const std::string& sysop,
                 const std::string& bbs, const std::vector<std::string>& args = {});

  // Waits until a run is held inside its window (see Fault); false if it
  // did not get there in time.
  bool wait_paused(int timeout_ms) const;

 private:
  TempDir dir_;
  std::string box_;
};
