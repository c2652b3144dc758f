// Files read whole and rewritten in place: the file stays the same file,
// and a failure puts the old bytes back.
#include "files/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "files/disk.h"
#include "support/failing_disk.h"
#include "support/program_end.h"
#include "support/temp_dir.h"

namespace {

TEST(WholeFile, ReadsEveryByteCtrlZIncluded) {
  TempDir dir;
  const std::string bytes = std::string("A\r\n\x1a\0B", 6) + std::string(70000, 'x');
  dir.write("F.DAT", bytes);
  TextFile f;
  text_bind(f, dir / "f.dat");
  text_open_read(f);
  EXPECT_EQ(text_read_all(f), bytes);
  text_close(f);
}

TEST(WholeFile, RewriteKeepsTheFileItsLinksModeAndOtherDescriptors) {
  TempDir dir;
  const std::string before = "A\r\nENTRY\r\nB\r\nENTRY\r\n\x1a";
  const std::string after = "A\r\nB\r\n\x1a";
  dir.write("3RDPARTY.DAT", before);
  ASSERT_EQ(::chmod((dir / "3RDPARTY.DAT").c_str(), 0640), 0);
  ASSERT_EQ(::link((dir / "3RDPARTY.DAT").c_str(), (dir / "LINK.DAT").c_str()), 0);
  struct stat old_st {};
  ASSERT_EQ(::stat((dir / "3RDPARTY.DAT").c_str(), &old_st), 0);

  TextFile other;  // another program's descriptor, open all along
  text_bind(other, dir / "3RDPARTY.DAT");
  text_open_read(other);

  TextFile f;
  text_bind(f, dir / "3RDPARTY.DAT");
  text_open_append(f);
  text_rewrite(f, text_read_all(f), after);
  text_close(f);

  struct stat new_st {};
  ASSERT_EQ(::stat((dir / "3RDPARTY.DAT").c_str(), &new_st), 0);
  EXPECT_EQ(new_st.st_ino, old_st.st_ino);
  EXPECT_EQ(new_st.st_mode, old_st.st_mode);
  EXPECT_EQ(dir.read("3RDPARTY.DAT"), after);
  EXPECT_EQ(dir.read("LINK.DAT"), after);
  EXPECT_EQ(text_read_all(other), after);
  text_close(other);
}

// A program that takes no lock appends a line after the bytes were read:
// its line stays, behind the new bytes. (Putting the old bytes back after
// a failure is shown by the fault sweep of uninstall.)
TEST(WholeFile, LinesAppendedMeanwhileByAnotherProgramAreKept) {
  TempDir dir;
  const std::string before = "A\r\nENTRY\r\nB\r\n";
  dir.write("F.DAT", before);
  TextFile f;
  text_bind(f, dir / "F.DAT");
  text_open_append(f);
  ASSERT_EQ(text_read_all(f), before);
  const std::string foreign = "NODE2: Barak entered the realm.\r\n";
  {
    std::ofstream other(dir / "F.DAT", std::ios::app | std::ios::binary);
    other << foreign;
  }
  text_rewrite(f, before, "A\r\nB\r\n");
  text_close(f);
  EXPECT_EQ(dir.read("F.DAT"), "A\r\nB\r\n" + foreign);
}

// A rewrite may make the file longer (an entry replaced by a longer one):
// bytes another program appended beyond the old end are kept behind it.
TEST(WholeFile, ALongerRewriteKeepsWhatWasAppendedMeanwhile) {
  TempDir dir;
  dir.write("F.DAT", "AB");
  TextFile f;
  text_bind(f, dir / "F.DAT");
  text_open_append(f);
  dir.write("F.DAT", "ABxy");  // by a program that takes no lock, in place
  text_rewrite(f, "AB", "ABCDE");
  text_close(f);
  EXPECT_EQ(dir.read("F.DAT"), "ABCDExy");
}

// A failure part-way through a rewrite puts the old bytes back before the
// program ends with the runtime error of the step that failed.
TEST(WholeFile, AFailedRewritePutsTheOldBytesBack) {
  TempDir dir;
  const std::string before = "A\r\nENTRY\r\nB\r\n\x1a";
  struct Case {
    const char* call;
    int error;
    int code;
  } cases[] = {
      {"pwrite", EIO, 160},       {"pwrite", 0, 101},  {"fstat", EIO, 161},
      {"ftruncate", ENOSPC, 101}, {"fsync", EIO, 160},
  };
  for (const Case& c : cases) {
    dir.write("F.DAT", before);
    TextFile f;
    text_bind(f, dir / "F.DAT");
    text_open_append(f);
    FailingDisk failing(c.call, c.error);
    const DiskInUse use(failing);
    EXPECT_EQ(quiet_end_status([&] { text_rewrite(f, before, "A\r\nB\r\n\x1a"); }), c.code)
        << c.call;
    EXPECT_EQ(failing.failed(), 1) << c.call;
    EXPECT_EQ(dir.read("F.DAT"), before) << c.call;
  }
}

}  // namespace
