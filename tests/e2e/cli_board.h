// SPDX-License-Identifier: MIT
// A board laid out on the disk for the commands' end-to-end tests: the
// installer's working directory (the module's) and a LORD directory beside
// it, with the real binary run in it as a script runs it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/orvek_binary.h"
#include "e2e/orvek_session.h"
#include "support/command_run.h"
#include "support/lord_bytes.h"
#include "support/temp_dir.h"

namespace cli_board {

namespace fs = std::filesystem;

inline const std::string kOtherEntry = "DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
inline const std::string kOldRegistry = kOtherEntry + "\x1a";
inline const std::string kOldLog = "  `2The bard sang of a dragon.\r\n";

using Result = CommandResult;
using Started = StartedCommand;

// orvek-install started with `args` in `cwd`, as a script starts it.
inline Started start_in(const std::string& cwd, const std::vector<std::string>& args) {
  CommandOptions options;
  options.cwd = cwd;
  return start_command(orvek_binary(), args, options);
}

inline Result run_in(const std::string& cwd, const std::vector<std::string>& args) {
  return finish_command(start_in(cwd, args));
}

// Every file under a directory, by its path inside it, with its bytes.
using Snapshot = std::map<std::string, std::string>;

// A board: the installer's working directory (the module's directory,
// holding ORVEKCFG.EXE) and a LORD directory beside it.
class Board {
 public:
  // Laid out in `root` (a fresh directory of its own when empty).
  explicit Board(std::string root = "") : root_(root.empty() ? own_.path() : std::move(root)) {
    fs::create_directories(work());
    fs::create_directories(lord());
    write_file(lord() + "3RDPARTY.DAT", kOldRegistry);
    write_file(lord() + "LOGNOW.TXT", kOldLog);
    write_file(work() + "ORVEKCFG.EXE", "MZ");
  }

  std::string work() const { return root_ + "/igm/"; }
  std::string lord() const { return root_ + "/lord/"; }
  std::string registry() const { return read_file(lord() + "3RDPARTY.DAT"); }
  std::string log() const { return read_file(lord() + "LOGNOW.TXT"); }
  std::string entry() const { return expected_entry(work(), lord()); }

  Result run(const std::vector<std::string>& args) const { return run_in(work(), args); }

  void configure() const {
    const Result r = run({"configure", "--lord-dir", lord(), "--module-dir", work(), "--sysop",
                          "Jo \xc3\xa9mile", "--bbs", "the board"});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  Snapshot snapshot() const {
    Snapshot s;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (e.is_regular_file()) s[fs::relative(e.path(), root_).string()] = read_file(e.path());
    }
    return s;
  }
  void restore(const Snapshot& s) const {
    for (const auto& [name, bytes] : s) write_file(root_ + "/" + name, bytes);
  }

 private:
  TempDir own_;
  std::string root_;
};

}  // namespace cli_board
