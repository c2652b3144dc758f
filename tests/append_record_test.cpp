// What an append does to a file and takes back: the Ctrl-Z tail cut only
// while it is still the file's end, the new text taken back on a failure
// but only while it is the file's last, and kept once it is on the disk.
#include "files/append_record.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "files/disk.h"
#include "files/text_file.h"
#include "support/failing_disk.h"
#include "support/program_end.h"
#include "support/temp_dir.h"
#include "support/text_file_steps.h"

namespace {

class AppendRecordTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// Appending past the file size limit fails the write part-way, as a full
// disk does: the file is taken back to its old bytes, its Ctrl-Z tail too.
TEST_F(AppendRecordTest, AFailedAppendTakesBackWhatItWrote) {
  const std::string old = "entries\r\n\x1a\x1a";
  dir.write("3RDPARTY.DAT", old);
  const FileSizeLimit limit(100);
  const int status = quiet_end_status([] {
    TextFile f;
    text_bind(f, "3RDPARTY.DAT");
    text_open_append(f);
    text_write_line(f, std::string(200, 'n'));
    text_close(f);
  });
  EXPECT_EQ(status, 101) << "a short write is a full disk";
  EXPECT_EQ(dir.read("3RDPARTY.DAT"), old);
}

// The Ctrl-Z tail it was cut at comes back too.
TEST_F(AppendRecordTest, AnAppendLeftOpenWhenTheProgramEndsIsTakenBack) {
  dir.write("LOGNOW.TXT", "day\r\n\x1a");
  {
    TextFile f;
    text_bind(f, "LOGNOW.TXT");
    text_open_append(f);
    text_write(f, "half an entry");
    text_sync(f);
    EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\nhalf an entry");
  }  // the program ended here without closing it
  EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\n\x1a");
}

// Text kept once it is on the disk stays, even when the program ends before
// the file is closed; text written after that is still taken back.
TEST_F(AppendRecordTest, KeptAppendedTextSurvivesAnEndWithTheFileOpen) {
  for (const std::string before : {"day\r\n", "day\r\n\x1a"}) {
    dir.write("LOGNOW.TXT", before);
    {
      TextFile f;
      text_bind(f, "LOGNOW.TXT");
      text_open_append(f);
      text_write(f, "a whole entry\r\n");
      text_sync(f);
      text_keep_appended(f);
      text_write(f, "half of the next");
      text_sync(f);
    }  // the program ended here without closing it
    EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\na whole entry\r\n") << before.size();
  }
}

// Another program that does not take the lock writes to the file between
// the open and the first write out: the Ctrl-Z tail seen at the open is
// cut only if it is still the file's end, and the new text goes after
// whatever the other program wrote.
TEST_F(AppendRecordTest, TheTailIsCutOnlyWhileItIsStillThere) {
  struct Case {
    const char* what;
    std::string before;
    std::function<void()> meanwhile;
    std::string after;
  } cases[] = {
      {"nothing meanwhile", "list\r\n\x1a", [] {}, "list\r\nNEW\r\n"},
      {"appended after the tail", "list\r\n\x1a",
       [this] { dir.write("LOGNOW.TXT", dir.read("LOGNOW.TXT") + "NODE2: entered\r\n"); },
       "list\r\n\x1aNODE2: entered\r\nNEW\r\n"},
      {"rewritten shorter", std::string(300, 'o') + "\r\n\x1a",
       [this] { dir.write("LOGNOW.TXT", "new day\r\n"); }, "new day\r\nNEW\r\n"},
      {"rewritten with a tail further back", "list\r\n\x1a",
       [this] { dir.write("LOGNOW.TXT", "lis\x1a\r\n\r\n"); }, "lis\x1a\r\n\r\nNEW\r\n"},
  };
  for (const Case& c : cases) {
    dir.write("LOGNOW.TXT", c.before);
    TextFile f;
    text_bind(f, "LOGNOW.TXT");
    text_open_append(f);
    c.meanwhile();
    text_write_line(f, "NEW");
    text_close(f);
    const std::string after = dir.read("LOGNOW.TXT");
    EXPECT_EQ(after, c.after) << c.what;
    EXPECT_EQ(after.find('\0'), std::string::npos) << c.what;
  }
}

// On a failure the program takes back its own bytes only while nothing
// follows them; once another program has written after them they stay,
// and standard error says so.
TEST_F(AppendRecordTest, ATakeBackNeverCutsAnotherProgramsLines) {
  dir.write("LOGNOW.TXT", "day\r\n\x1a");
  ::testing::internal::CaptureStderr();
  {
    TextFile f;
    text_bind(f, "LOGNOW.TXT");
    text_open_append(f);
    text_write(f, "our entry\r\n");
    text_sync(f);
    dir.write("LOGNOW.TXT", dir.read("LOGNOW.TXT") + "NODE2: left\r\n");
  }  // the program ended here without closing it
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\nour entry\r\nNODE2: left\r\n");
  EXPECT_EQ(err,
            "orvek-install: kept the 11 bytes this run added to LOGNOW.TXT: another program has "
            "written to it since\n");
}

// The end of a file opened for appending cannot be read back (an I/O
// error), at the open or again just before the first write: the program
// ends with the read fault and the file keeps its bytes. Taken as the
// file's end, the failed read would leave the Ctrl-Z in place and put the
// new text after it, where a reader of the text never looks.
TEST_F(AppendRecordTest, AFailedReadOfTheTailEndsTheAppendWithNothingWritten) {
  for (const int nth : {1, 2}) {
    dir.write("LOGNOW.TXT", "day\r\n\x1a");
    FailingDisk failing("pread", EIO, nth);
    const DiskInUse use(failing);
    const int status = quiet_end_status([] { append_line("LOGNOW.TXT", "NEW"); });
    EXPECT_EQ(status, 161) << "read " << nth;
    EXPECT_EQ(failing.failed(), 1) << "read " << nth;
    EXPECT_EQ(dir.read("LOGNOW.TXT"), "day\r\n\x1a") << "read " << nth;
  }
}

}  // namespace
