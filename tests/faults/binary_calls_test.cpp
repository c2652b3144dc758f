// SPDX-License-Identifier: MIT
// The real binary makes every file call through the file layer's seam:
// its calls on the board's files, as a preloaded library sees them from
// outside, are those the seam logs when the same run is made in-process.
// A file opened, read or written by any other way (a library's own file
// functions, a call made beside the seam) shows here as a call the seam
// did not see. This is what lets the fault and kill sweeps fail and kill
// the program through the seam alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faults/fault_run.h"
#include "faults/seam_run.h"
#include "support/lord_bytes.h"
#include "support/stored_form.h"

namespace {

const std::string kRegistry =
    "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n\x1a";
const std::string kLog = "  `2The bard sang of a dragon.\r\n";

// A call as "OP r|w NAME", the name taken from under the board's root, in
// the library's terms: an openat is an open, an lstat a stat, a renameat
// and an unlinkat a rename and an unlink, a directory's list of names the
// open of "." in it that the listing makes. The library does not see the
// calls it does not stand in for (fcntl's flags and locks, flock) nor the
// close of a directory or of a place (O_PATH).
std::string library_form(const std::string& call, bool writing, const std::string& name,
                         const std::string& root) {
  std::string op = call == "openat"     ? "open"
                   : call == "lstat"    ? "stat"
                   : call == "renameat" ? "rename"
                   : call == "unlinkat" ? "unlink"
                   : call == "list_at"  ? "open"
                                        : call;
  return op + (writing ? " w " : " r ") + name.substr(root.size());
}

bool library_sees(const std::string& call) {
  for (const char* unseen :
       {"get_flags", "set_flags", "lock_record", "lock_flock", "close_place"}) {
    if (call == unseen) return false;
  }
  return true;
}

std::vector<std::string> seam_calls(const SeamRun& run, const std::string& root) {
  std::vector<std::string> calls;
  for (const SeamCall& c : run.calls) {
    if (library_sees(c.call) && c.name.rfind(root + "/", 0) == 0) {
      calls.push_back(library_form(c.call, c.writing, c.name, root));
    }
  }
  return calls;
}

std::vector<std::string> library_calls(const RunOutcome& run, const std::string& root) {
  std::vector<std::string> calls;
  for (const Operation& op : run.operations) {
    // The library names a rename by both its names; the seam by the new one.
    const std::string name = op.call == "rename" ? op.name.substr(op.name.rfind(' ') + 1) : op.name;
    calls.push_back(library_form(op.call, op.writing, name, root));
  }
  return calls;
}

std::string listed(const std::vector<std::string>& calls) {
  std::string s;
  for (const std::string& c : calls) s += "  " + c + "\n";
  return s;
}

TEST(BinaryCalls, EveryFileCallOfTheRealBinaryGoesThroughTheSeam) {
  Sandbox box;  // the real binary, under the library
  Board board;  // the same runs in-process
  const auto settings = [](const std::string& lord, const std::string& module) {
    return stored_form("SYSOP\r\nBBS\r\n" + lord + "\r\n" + module + "\r\n");
  };
  struct Run {
    const char* label;
    std::vector<std::string> args;  // empty: the configuration save at the screens
    bool settled;                   // the board already holds the entry
  } runs[] = {
      {"the configuration save", {}, false},
      {"install", {"install"}, false},
      {"status", {"status"}, true},
      {"uninstall", {"uninstall"}, true},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.label);
    const std::string box_registry = r.settled
                                         ? kRegistry.substr(0, kRegistry.size() - 1) +
                                               expected_entry(box.module_dir(), box.lord_dir())
                                         : kRegistry;
    const std::string board_registry =
        r.settled ? kRegistry.substr(0, kRegistry.size() - 1) +
                        expected_entry(board.module_dir(), board.lord_dir())
                  : kRegistry;
    box.reset(box_registry, kLog, settings(box.lord_dir(), box.module_dir()));
    board.reset(board_registry, kLog, settings(board.lord_dir(), board.module_dir()));
    const RunOutcome outside = r.args.empty() ? box.run(Script::Configure, Fault{}, "sysop", "bbs")
                                              : box.run(Script::Command, Fault{}, "", "", r.args);
    const SeamRun inside = r.args.empty() ? board.screens(Operator::Configure, {}, "sysop", "bbs")
                                          : board.command(r.args);
    ASSERT_EQ(outside.status, 0) << outside.stuck_screen << outside.stderr_text;
    ASSERT_EQ(inside.status, 0) << inside.stuck_screen << inside.err;
    const std::vector<std::string> seen = library_calls(outside, box.root());
    const std::vector<std::string> logged = seam_calls(inside, board.root());
    EXPECT_GT(seen.size(), 5u);
    EXPECT_EQ(seen, logged) << "the binary's calls:\n"
                            << listed(seen) << "the seam's:\n"
                            << listed(logged);
  }
}

}  // namespace
