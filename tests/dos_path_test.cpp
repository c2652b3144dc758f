/*
 * Checks how a DOS-style name is turned into a name the host can open. Each test builds a tree in
 * a temporary directory, resolves a name against it, and compares the resulting path and DOS error
 * code. Directories are matched without regard to letter case, while a last component that is not
 * found passes through for open to deal with. Later tests put a failing or counting disk under the
 * lookup to see which host errors come back and whether the host was asked at all.
 */
#include "files/dos_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <string>

#include "files/disk.h"
#include "support/failing_disk.h"
#include "support/temp_dir.h"

namespace {

class DosPath : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.mkdir("BBS/Lord");
    dir.write("BBS/Lord/3RDPARTY.DAT", "x");
    dir.write("BBS/Lord/LogNow.txt", "x");
  }
  TempDir dir;
};

// Doubled and mixed separators become one slash, while the . and .. components are kept and the
// names after them are still looked up.
TEST_F(DosPath, FindsEachComponentInAnyLetterCase) {
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"bbs/lord/3rdparty.dat", "BBS/Lord/3RDPARTY.DAT"},
      {"BBS\\LORD\\3RDParty.dat", "BBS/Lord/3RDPARTY.DAT"},
      {"bbs\\Lord/lognow.TXT", "BBS/Lord/LogNow.txt"},
      {"bbs//lord\\\\LOGNOW.TXT", "BBS/Lord/LogNow.txt"},
      {"./bbs/./LORD/../lord/lognow.txt", "./BBS/./Lord/../Lord/LogNow.txt"},
  };
  for (const Case& c : cases) {
    const HostName h = resolve_dos_name(c.name);
    EXPECT_EQ(h.dos_error, 0) << c.name;
    EXPECT_EQ(h.path, c.path) << c.name;
  }
}

// A name typed as "lörd" is stored in code page 437 ("l\x94rd"), while the
// directory's name on the disk is in the locale's characters.
TEST_F(DosPath, NamesOutsideAsciiAreLookedUpInTheLocalesCharacters) {
  dir.mkdir("l\xC3\xB6rd");
  dir.write("l\xC3\xB6rd/3RDPARTY.DAT", "x");
  // In the failing row the path stops at the component that was not found, with its byte
  // unchanged, and error 3 goes with it.
  struct Case {
    const char* locale;
    const char* name;
    std::string path;
    int dos_error;
  } cases[] = {
      {"C.UTF-8", "l\x94rd/3rdparty.dat", "l\xC3\xB6rd/3RDPARTY.DAT", 0},
      {"C.UTF-8", "L\x94RD\\3RDPARTY.DAT", "l\xC3\xB6rd/3RDPARTY.DAT", 0},
      // In an ASCII locale there is no such character: the byte stays.
      {"C", "l\x94rd/3rdparty.dat", "l\x94rd/", 3},
  };
  // Copied into a string because a later setlocale call may overwrite the text its pointer refers
  // to. The locale belongs to the whole process, so it is put back for the tests that follow.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  for (const Case& c : cases) {
    ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
    const HostName h = resolve_dos_name(c.name);
    EXPECT_EQ(h.dos_error, c.dos_error) << c.locale << " " << c.name;
    EXPECT_EQ(h.path, c.path) << c.locale << " " << c.name;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(DosPath, ANewFileKeepsTheSpellingItWasGiven) {
  const HostName h = resolve_dos_name("bbs\\lord\\Encode.$$$");
  EXPECT_EQ(h.dos_error, 0);
  // The directories take their spelling from the disk; the last name has no match there and so
  // keeps its own.
  EXPECT_EQ(h.path, "BBS/Lord/Encode.$$$");
}

// The drive letter is dropped whichever it is, so C:, c: and D: all lead to the same root.
TEST_F(DosPath, DriveLetterAndLeadingSeparatorNameTheRoot) {
  const std::string root_relative = dir.path() + "/bbs/lord/3rdparty.dat";
  for (const std::string& name : {"C:" + root_relative, "c:" + root_relative, root_relative}) {
    const HostName h = resolve_dos_name(name);
    EXPECT_EQ(h.dos_error, 0) << name;
    EXPECT_EQ(h.path, dir.path() + "/BBS/Lord/3RDPARTY.DAT") << name;
  }
  std::string backslashed = "D:" + root_relative;
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  EXPECT_EQ(resolve_dos_name(backslashed).path, dir.path() + "/BBS/Lord/3RDPARTY.DAT");
}

TEST_F(DosPath, TheExactSpellingWinsAndOtherwiseTheFirstInByteOrder) {
  dir.mkdir("case");
  dir.write("case/readme", "1");
  dir.write("case/README", "2");
  dir.write("case/ReadMe", "3");
  EXPECT_EQ(resolve_dos_name("case/ReadMe").path, "case/ReadMe");
  EXPECT_EQ(resolve_dos_name("case/readme").path, "case/readme");
  // Capitals sort before small letters in byte order, so README comes before ReadMe and readme
  // when none matches exactly.
  EXPECT_EQ(resolve_dos_name("case/rEADME").path, "case/README");
}

TEST_F(DosPath, AMissingDirectoryOnTheWayIsPathNotFound) {
  EXPECT_EQ(resolve_dos_name("nowhere/3RDPARTY.DAT").dos_error, 3);
  EXPECT_EQ(resolve_dos_name("bbs/lord/3rdparty.dat/x").dos_error, 3) << "a file is no directory";
  EXPECT_EQ(resolve_dos_name("bbs/lord/missing.dat").dos_error, 0) << "a missing file is for open";
}

// Each directory name has ten characters, more than the eight DOS allows, and the whole path has
// 89; nothing may be cut.
TEST_F(DosPath, LongNamesAreUsedWhole) {
  std::string deep = "a123456789/b123456789/c123456789/d123456789/e123456789/f123456789/g123456789";
  dir.mkdir(deep);
  dir.write(deep + "/3RDPARTY.DAT", "x");
  const HostName h = resolve_dos_name(deep + "/3rdparty.dat");
  EXPECT_EQ(h.dos_error, 0);
  EXPECT_EQ(h.path, deep + "/3RDPARTY.DAT");
}

// A look the host refuses for another reason than a missing name is not
// taken for one: the name cannot be used, and the error says why.
TEST_F(DosPath, ALookTheHostRefusesGivesItsError) {
  struct Case {
    const char* call;
    int error;
    int code;
  } cases[] = {{"stat", EIO, 161}, {"stat", EACCES, 5}, {"lstat", EIO, 161}, {"stat", ENOTDIR, 3}};
  // ENOTDIR counts as a missing path and gives 3, while the other errors keep codes of their own.
  // The single failure shows that the lookup stops at the refusal and does not try again.
  for (const Case& c : cases) {
    FailingDisk failing(c.call, c.error);
    const DiskInUse use(failing);
    const HostName h = resolve_dos_name("bbs/lord/3rdparty.dat");
    EXPECT_EQ(h.dos_error, c.code) << c.call << " " << c.error;
    EXPECT_EQ(failing.failed(), 1) << c.call << " " << c.error;
  }
}

TEST_F(DosPath, ANameHoldingANulByteIsPathNotFound) {
  // No call has this name, so nothing fails and the disk merely counts.
  FailingDisk counting("none", 0);
  const DiskInUse use(counting);
  // The explicit length carries the NUL into the string; built from the bare literal, the name
  // would end after bbs.
  EXPECT_EQ(resolve_dos_name(std::string("bbs\0/lord", 10)).dos_error, 3);
  EXPECT_EQ(counting.seen("lstat") + counting.seen("stat"), 0) << "nothing looked up";
}

}  // namespace
