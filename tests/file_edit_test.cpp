// SPDX-License-Identifier: MIT
// An edit's bytes as they stand at every instant a run writing it can be
// stopped at, with lines appended behind them since: edit_extent must
// account for exactly the edit's part, so that what others appended is
// found whole, never a piece of the edit taken for theirs or the other way
// round (a cut line, or a line twice).
#include "files/file_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/disk.h"
#include "files/text_file.h"
#include "support/failing_disk.h"
#include "support/temp_dir.h"

namespace {

struct Shape {
  const char* name;
  std::string before;
  std::string after;
  bool append = false;

  FileEdit edit() const {
    FileEdit e;
    e.before = before;
    e.after = after;
    e.append = append;
    return e;
  }
};

// Every state write_edit passes through: the file from the edit's offset
// on, and how many of its bytes the edit accounts for.
struct State {
  std::string bytes;
  std::size_t extent;
};

std::vector<State> states_of(const Shape& s, std::size_t step) {
  std::vector<State> states = {{s.before, s.before.size()}};
  const std::size_t n = s.after.size();
  for (std::size_t k = 0; k <= n; k = k < n && k + step > n ? n : k + step) {
    // A write that grows the file stops only at a page (the edits start at
    // the file's first byte here).
    const bool grows = s.append || k > s.before.size();
    if (grows && k % 4096 != 0 && k != n) continue;
    if (s.append) {
      states.push_back({s.after.substr(0, k), k});  // cut, then written up to k
    } else if (k <= s.before.size()) {
      states.push_back({s.after.substr(0, k) + s.before.substr(k), s.before.size()});
    } else {
      states.push_back({s.after.substr(0, k), k});  // grown as it is written
    }
  }
  if (!s.append && n < s.before.size()) states.push_back({s.after, n});  // cut
  return states;
}

std::string lines(int from, int count) {
  std::string text;
  for (int i = from; i < from + count; ++i) {
    text += "C:\\DOORS\\GAME" + std::to_string(i) + "\\GAME.EXE * C:\\LORD\\\r\n`2Game\r\n";
  }
  return text;
}

TEST(FileEdit, EveryInstantOfAnEditIsToldFromWhatWasAppendedBehindIt) {
  const std::string entry = "/bbs/igm/ORVEK.EXE * /bbs/lord/\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";
  const std::string longer =
      "/bbs/doors/orvek/ORVEK.EXE * /bbs/lord/\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";
  const std::string big = lines(0, 3000);  // over 100 pages
  const std::vector<Shape> shapes = {
      {"an append over a Ctrl-Z", "\x1a", entry, true},
      {"an append at the end", "", entry, true},
      {"an append over a long Ctrl-Z tail", "\x1a" + std::string(100, 'j'), entry, true},
      {"an append after a line without its end", "", "\r\n" + entry, true},
      {"an entry taken out near the start", entry + big, big},
      {"an entry taken out of a file ending in a Ctrl-Z", entry + big + "\x1a", big + "\x1a"},
      {"entries taken out around another, far from the end mark",
       entry + lines(0, 1) + entry + entry + "\x1a", lines(0, 1) + "\x1a"},
      {"the last entry taken out", entry, ""},
      {"an entry replaced by a longer one", entry + big, longer + big},
      {"an entry replaced by one as long", entry + big,
       std::string(entry).replace(1, 3, "BBS") + big},
  };
  // What another program may append once the run has died: nothing, a
  // line like the edit's own first bytes, or a line of the same kind.
  const std::vector<std::string> appended = {"", "/bbs/igm/OTHER.EXE * /bbs/lord/\r\n",
                                             "C:\\DOORS\\GAME1\\GAME.EXE * C:\\LORD\\\r\n"};
  int cuts = 0;
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    // Every byte of a short edit; a long one at each page, as the kernel
    // stops a large write when the program is killed.
    const std::size_t step = s.after.size() > 4096 ? 4096 : 1;
    for (const State& state : states_of(s, step)) {
      for (const std::string& more : appended) {
        const std::optional<EditExtent> extent = edit_extent(state.bytes + more, s.edit());
        ASSERT_TRUE(extent.has_value()) << state.bytes.size() << " bytes written";
        EXPECT_EQ(extent->extent, state.extent) << state.bytes.size() << " bytes written";
        EXPECT_FALSE(extent->cut);
        // A node of LORD's appending by its rule cuts at a Ctrl-Z first.
        const std::string cut = cut_for_append(state.bytes);
        if (cut.size() == state.bytes.size()) continue;
        const std::optional<EditExtent> after_cut = edit_extent(cut + more, s.edit());
        ASSERT_TRUE(after_cut.has_value()) << state.bytes.size() << " bytes written, then cut";
        EXPECT_EQ(after_cut->extent, cut.size())
            << state.bytes.size() << " bytes written, then cut";
        // An append's own cut and another program's leave the same end.
        EXPECT_EQ(after_cut->cut, !s.append);
        ++cuts;
      }
    }
  }
  EXPECT_GT(cuts, 100);
}

TEST(FileEdit, BytesNoInstantOfTheEditCanHoldAreNotExplained) {
  const std::string entry = "/bbs/igm/ORVEK.EXE * /bbs/lord/\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";
  // Rewritten meanwhile by a program that ignores the lock.
  const Shape removal{"", entry + lines(0, 5), lines(0, 5)};
  EXPECT_FALSE(edit_extent("A new day.\r\n", removal.edit()).has_value());
  EXPECT_FALSE(edit_extent("X" + lines(0, 5), removal.edit()).has_value());
}

// A rewrite looks at the file's bytes again right before it writes, to
// its true end, however large the file: bytes another program rewrote
// without the lock, anywhere, leave the file as that program wrote it.
TEST(FileEdit, ARewriteWritesNothingOverBytesRewrittenSinceItWasStated) {
  const std::string entry = "/bbs/igm/ORVEK.EXE * /bbs/lord/\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";
  const std::string big = lines(0, 3000);  // far more than one read's piece
  const std::string before = entry + big + entry;
  struct Case {
    const char* name;
    std::size_t changed;  // the byte another program changed, npos: none
  };
  const std::vector<Case> cases = {
      {"untouched", std::string::npos},
      {"its first byte", 0},
      {"a byte far into the file", before.size() / 2},
      {"its last byte", before.size() - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("3RDPARTY.DAT", before);
    TextFile f;
    text_bind(f, dir / "3RDPARTY.DAT");
    text_open_rewrite(f);
    FileEdit edit = rewrite_edit(f.fd, f.name, 0, before, big);
    std::string now = before;
    if (c.changed != std::string::npos) {
      now[c.changed] = now[c.changed] == 'X' ? 'Y' : 'X';
      dir.write("3RDPARTY.DAT", now);
    }
    EditWritten written;
    ASSERT_EQ(write_edit(edit, &written), 0);
    text_close(f);
    EXPECT_EQ(written.moved, c.changed != std::string::npos);
    EXPECT_EQ(dir.read("3RDPARTY.DAT"), written.moved ? now : big);
  }
}

// A rewrite stated on the bytes read, its new bytes made in the room of
// the old ones for the write, writes what its edits give, and holds the
// old bytes as they were afterwards, also where the write fails (they are
// what a take-back puts back).
TEST(FileEdit, ARewriteStatedOnTheBytesReadWritesWhatItsEditsGive) {
  const std::string entry = "/bbs/igm/ORVEK.EXE * /bbs/lord/\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";
  const std::string before = entry + lines(0, 3000) + entry + lines(0, 5) + entry;
  const ByteEdits removal = {
      {0, entry.size(), ""},
      {entry.size() + lines(0, 3000).size(), 2 * entry.size() + lines(0, 3000).size(), ""},
      {before.size() - entry.size(), before.size(), ""}};
  const ByteEdits longer = {{0, entry.size(), "/bbs/doors/orvek/ORVEK.EXE * /bbs/lord/\r\n"}};
  for (const ByteEdits& edits : {removal, longer}) {
    for (const bool failing : {false, true}) {
      SCOPED_TRACE(std::string(edits.size() > 1 ? "removal" : "longer") +
                   (failing ? ", the write failing" : ""));
      TempDir dir;
      dir.write("3RDPARTY.DAT", before);
      TextFile f;
      text_bind(f, dir / "3RDPARTY.DAT");
      text_open_rewrite(f);
      FileEdit edit = rewrite_edit(edits);
      edit.fd = f.fd;
      edit.name = f.name;
      state_rewrite(edit, before);
      EXPECT_TRUE(edit.changes());
      FailingDisk full("pwrite", ENOSPC);
      std::optional<DiskInUse> use;
      if (failing) use.emplace(full);
      EditWritten written;
      EXPECT_EQ(write_edit(edit, &written), failing ? ENOSPC : 0);
      use.reset();
      text_close(f);
      EXPECT_EQ(edit.before, before);
      EXPECT_EQ(dir.read("3RDPARTY.DAT"), failing ? before : apply_edits(before, edits));
      hold_after(edit);
      EXPECT_EQ(edit.after, apply_edits(before, edits));
    }
  }
  // Edits that leave the bytes as they were change nothing.
  FileEdit same = rewrite_edit({{0, 1, ""}, {1, 2, "/b"}});
  state_rewrite(same, entry);
  EXPECT_FALSE(same.changes());
}

}  // namespace
