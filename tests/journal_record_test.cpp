// SPDX-License-Identifier: MIT
// The journal's bytes are read by runs of other builds: a run killed
// under one release is finished by the next. Its form is written out here
// byte by byte, independently of the encoder, for each way an edit is
// written and for both forms still read (with files replaced whole, and
// the one before it without them); and a journal cut short or changed
// anywhere is never taken for one.
#include "files/journal_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "text/fnv1a.h"

namespace {

// A journal's bytes as the form lays them out: numbers 64-bit, least
// significant byte first; strings as their length, then their bytes; the
// check sum of everything before it last.
struct Form {
  std::string bytes;
  Form& number(std::uint64_t n) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return *this;
  }
  Form& text(const std::string& s) {
    number(s.size());
    bytes += s;
    return *this;
  }
  std::string sealed() {
    number(fnv1a<std::uint64_t>(bytes));
    return bytes;
  }
};

FileEdit edit_of(std::uint64_t dev, std::uint64_t ino, off_t at, std::string before,
                 std::string after) {
  FileEdit e;
  e.dev = dev;
  e.ino = ino;
  e.at = at;
  e.before = std::move(before);
  e.after = std::move(after);
  return e;
}

// The three ways an edit is written, one of each: an append over a Ctrl-Z
// tail, a rewrite given whole, a rewrite given as edits of its bytes.
struct Change {
  std::vector<FileEdit> edits;
  Change() {
    FileEdit append = edit_of(1, 11, 40, "\x1a", "NEW\r\n");
    append.append = true;
    append.lines = "NEW\r\n";
    edits.push_back(append);
    edits.push_back(edit_of(2, 22, 7, "old", "new!"));
    FileEdit by_edits = edit_of(3, 33, 100, "A\r\nB\r\nC\r\n", "A\r\nC\r\nD\r\n");
    by_edits.edits = {{3, 6, ""}, {9, 9, "D\r\n"}};
    edits.push_back(by_edits);
  }
  // The files' records, in the form.
  Form records(const char* magic) const {
    Form f;
    f.bytes = magic;
    f.number(3);
    f.number(1).number(11).number(40).number(1).text("\x1a").text("NEW\r\n");
    f.number(2).number(22).number(7).number(0).text("old").text("new!");
    f.number(3).number(33).number(100).number(2).text("A\r\nB\r\nC\r\n").number(2);
    f.number(3).number(6).text("").number(9).number(9).text("D\r\n");
    return f;
  }
};

std::string encoded(const Change& c, const std::vector<ReplacedFile>& replaced) {
  std::vector<const FileEdit*> edits;
  for (const FileEdit& e : c.edits) edits.push_back(&e);
  std::deque<std::string> held;
  std::string out;
  for (std::string_view piece : encode_journal(edits, replaced, &held)) out += piece;
  return out;
}

void expect_records(const JournalRecords& got, const Change& c) {
  ASSERT_EQ(got.edits.size(), c.edits.size());
  for (std::size_t i = 0; i < c.edits.size(); ++i) {
    SCOPED_TRACE(i);
    const FileEdit& want = c.edits[i];
    const FileEdit& e = got.edits[i];
    EXPECT_EQ(e.dev, want.dev);
    EXPECT_EQ(e.ino, want.ino);
    EXPECT_EQ(e.at, want.at);
    EXPECT_EQ(e.append, want.append);
    EXPECT_EQ(e.before, want.before);
    EXPECT_EQ(e.after, want.after);
  }
}

TEST(JournalRecord, TheFormIsWrittenAndReadByteForByte) {
  const Change c;
  const std::vector<ReplacedFile> replaced = {{"/bbs/igm/ORVEK.DAT", "encode.$$$", "SETTINGS"}};
  Form form = c.records("ORVEK JOURNAL 3\n");
  form.number(1).text("/bbs/igm/ORVEK.DAT").text("encode.$$$").text("SETTINGS");
  const std::string bytes = form.sealed();
  EXPECT_EQ(encoded(c, replaced), bytes);

  const std::optional<JournalRecords> got = decode_journal(bytes);
  ASSERT_TRUE(got.has_value());
  expect_records(*got, c);
  ASSERT_EQ(got->replaced.size(), 1u);
  EXPECT_EQ(got->replaced[0].path, "/bbs/igm/ORVEK.DAT");
  EXPECT_EQ(got->replaced[0].temporary, "encode.$$$");
  EXPECT_EQ(got->replaced[0].bytes, "SETTINGS");
}

// The form before files replaced whole were journaled: no count of them.
TEST(JournalRecord, TheEarlierFormWithoutFilesReplacedWholeIsRead) {
  const Change c;
  const std::optional<JournalRecords> got = decode_journal(c.records("ORVEK JOURNAL 2\n").sealed());
  ASSERT_TRUE(got.has_value());
  expect_records(*got, c);
  EXPECT_TRUE(got->replaced.empty());
}

TEST(JournalRecord, AJournalCutShortOrChangedAnywhereIsNone) {
  const Change c;
  const std::string bytes = encoded(c, {{"/P", "T", "B"}});
  ASSERT_TRUE(decode_journal(bytes).has_value());
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(decode_journal(bytes.substr(0, n)).has_value()) << "cut to " << n;
    std::string changed = bytes;
    changed[n] = static_cast<char>(changed[n] ^ 0x20);
    EXPECT_FALSE(decode_journal(changed).has_value()) << "byte " << n << " changed";
  }
  // A form no release wrote, sealed as if it were one.
  Form unknown = c.records("ORVEK JOURNAL 4\n");
  EXPECT_FALSE(decode_journal(unknown.number(0).sealed()).has_value());
}

}  // namespace
