// Finding, counting and taking out the IGM's entry among 3RDPARTY.DAT's
// bytes, and foretelling what an append leaves.
#include "rules/lord_registry.h"

#include <gtest/gtest.h>

#include "files/text_file.h"
#include "support/lord_bytes.h"
#include "support/temp_dir.h"

namespace {

const std::string kEntry = expected_entry("/igm/", "/lord/");

TEST(LordRegistry, TheEntryCountsOnlyWhereItStartsALine) {
  const std::string other = "OTHER.EXE * C:\\LORD\\\r\n`2Other\r\n";
  EXPECT_EQ(entry_positions("", kEntry).size(), 0u);
  EXPECT_EQ(entry_positions(kEntry, kEntry), std::vector<std::size_t>{0});
  EXPECT_EQ(entry_positions(other + kEntry + kEntry, kEntry),
            (std::vector<std::size_t>{other.size(), other.size() + kEntry.size()}));
  // Inside another program's line, or cut short, it is not the entry.
  EXPECT_EQ(entry_positions("X" + kEntry, kEntry).size(), 0u);
  EXPECT_EQ(entry_positions(other + kEntry.substr(0, kEntry.size() - 1), kEntry).size(), 0u);
  // Another directory's entry is another entry.
  EXPECT_EQ(entry_positions(expected_entry("/igm2/", "/lord/"), kEntry).size(), 0u);
}

TEST(LordRegistry, TakingTheEntryOutKeepsEveryOtherByte) {
  const std::string a = "A.EXE * C:\\LORD\\\r\n`2A\r\n";
  const std::string b = "B.EXE * C:\\LORD\\\r\n`2B \xfa\r\n";
  EXPECT_EQ(without_entry(a + kEntry + b + kEntry + kEntry + "\x1a", kEntry), a + b + "\x1a");
  EXPECT_EQ(without_entry(kEntry, kEntry), "");
  EXPECT_EQ(without_entry(a + b, kEntry), a + b);
  EXPECT_EQ(without_entry("X" + kEntry, kEntry), "X" + kEntry);
}

// What after_append foretells is what the file layer's append writes.
TEST(LordRegistry, AfterAppendIsWhatTheFileLayerAppends) {
  const std::string text = "NEW\r\n";
  const std::string far(200, 'x');
  for (const std::string& before : {std::string(), std::string("A\r\n"), std::string("A\r\n\x1a"),
                                    std::string("A\r\n\x1a\x1a junk"), std::string("\x1a" + far),
                                    far + "\x1a" + far, far + "\x1a"}) {
    SCOPED_TRACE(testing::PrintToString(before));
    TempDir dir;
    dir.write("F.DAT", before);
    TextFile f;
    text_bind(f, dir / "F.DAT");
    text_open_append(f);
    text_write(f, text);
    text_close(f);
    EXPECT_EQ(after_append(before, text), dir.read("F.DAT"));
  }
}

}  // namespace
