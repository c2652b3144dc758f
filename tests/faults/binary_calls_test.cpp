// SPDX-License-Identifier: MIT
// The real binary makes every file call through the file layer's seam:
// its calls on the board's files, as the preloaded library sees them from
// outside, are those the seam logs when the same run is made in-process.
// A file opened, read or written by any other way (a library's own file
// functions, a call made beside the seam) shows here as a call the seam
// did not see. This is what lets every other fault test fail, hold and
// kill the program through the seam alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faults/binary_run.h"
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

std::vector<std::string> library_calls(const SeamRun& run, const std::string& root) {
  std::vector<std::string> calls;
  for (const LoggedCall& op : run.calls) {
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
  Board board;  // each run made in-process, then by the real binary
  const std::string settings =
      stored_form("SYSOP\r\nBBS\r\n" + board.lord_dir() + "\r\n" + board.module_dir() + "\r\n");
  const std::string settled = kRegistry.substr(0, kRegistry.size() - 1) +
                              expected_entry(board.module_dir(), board.lord_dir());
  struct Run {
    const char* label;
    std::vector<std::string> args;  // empty: at the screens, as `who`
    Operator who;
    bool settled;  // the board already holds the entry
  } runs[] = {
      {"the configuration save", {}, Operator::Configure, false},
      {"the install screen", {}, Operator::Install, false},
      {"install", {"install"}, Operator::Install, false},
      {"status", {"status"}, Operator::Install, true},
      {"uninstall", {"uninstall"}, Operator::Install, true},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.label);
    board.reset(r.settled ? settled : kRegistry, kLog, settings);
    const SeamRun inside =
        r.args.empty() ? board.screens(r.who, {}, "sysop", "bbs") : board.command(r.args);
    board.reset(r.settled ? settled : kRegistry, kLog, settings);
    const SeamRun outside = r.args.empty() ? binary_screens(board, r.who, "sysop", "bbs")
                                           : binary_command(board, r.args);
    ASSERT_EQ(outside.status, 0) << outside.stuck_screen << outside.err;
    ASSERT_EQ(inside.status, 0) << inside.stuck_screen << inside.err;
    const std::vector<std::string> seen = library_calls(outside, board.root());
    const std::vector<std::string> logged = seam_calls(inside, board.root());
    EXPECT_GT(seen.size(), 5u);
    EXPECT_EQ(seen, logged) << "the binary's calls:\n"
                            << listed(seen) << "the seam's:\n"
                            << listed(logged);
  }
}

}  // namespace
