// SPDX-License-Identifier: MIT
#include "files/dos_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <string>
#include <vector>

#include "files/disk.h"
#include "files/text_file.h"
#include "support/failing_disk.h"
#include "support/latin1_locale.h"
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
    const FoundName h = find_dos_name(c.name);
    EXPECT_EQ(h.dos_error, 0) << c.name;
    EXPECT_EQ(h.path, c.path) << c.name;
  }
}

// A name typed as "lörd" is stored in code page 437 ("l\x94rd"); names on
// the disk are UTF-8 whatever the locale says, and an 8-bit locale's own
// spelling is tried first. Only ASCII letters fold: in Latin-1, E acute
// (0xC9) and e acute (0xE9) are not one letter in two cases.
TEST_F(DosPath, NamesOutsideAsciiAreLookedUpInUtf8AndTheLocalesOwnEncoding) {
  dir.mkdir("l\xC3\xB6rd");
  dir.write("l\xC3\xB6rd/3RDPARTY.DAT", "x");
  dir.mkdir("J\xD6RG");
  dir.mkdir("J\xC3\x96RG");
  dir.mkdir("caf\xE9");
  struct Case {
    const char* locale;
    const char* name;
    std::string path;
    int dos_error;
  } cases[] = {
      {"C.UTF-8", "l\x94rd/3rdparty.dat", "l\xC3\xB6rd/3RDPARTY.DAT", 0},
      {"C.UTF-8", "L\x94RD\\3RDPARTY.DAT", "l\xC3\xB6rd/3RDPARTY.DAT", 0},
      {"C", "l\x94rd/3rdparty.dat", "l\xC3\xB6rd/3RDPARTY.DAT", 0},
      {"C", "j\x99rg/", "J\xC3\x96RG/", 0},
      {LATIN1_LOCALE, "l\x94rd/3rdparty.dat", "l\xC3\xB6rd/3RDPARTY.DAT", 0},
      {LATIN1_LOCALE, "j\x99rg/", "J\xD6RG/", 0},
      {LATIN1_LOCALE, "CAF\x90/x", "CAF\xC9/", 3},
  };
  const bool latin1 = make_latin1_locale();
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  for (const Case& c : cases) {
    if (std::setlocale(LC_CTYPE, c.locale) == nullptr) {
      EXPECT_FALSE(latin1) << c.locale;
      continue;
    }
    const FoundName h = find_dos_name(c.name);
    EXPECT_EQ(h.dos_error, c.dos_error) << c.locale << " " << c.name;
    EXPECT_EQ(h.path, c.path) << c.locale << " " << c.name;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(DosPath, ANewFileKeepsTheSpellingItWasGiven) {
  const FoundName h = find_dos_name("bbs\\lord\\Encode.$$$");
  EXPECT_EQ(h.dos_error, 0);
  EXPECT_EQ(h.path, "BBS/Lord/Encode.$$$");
}

TEST_F(DosPath, DriveLetterAndLeadingSeparatorNameTheRoot) {
  const std::string root_relative = dir.path() + "/bbs/lord/3rdparty.dat";
  for (const std::string& name : {"C:" + root_relative, "c:" + root_relative, root_relative}) {
    const FoundName h = find_dos_name(name);
    EXPECT_EQ(h.dos_error, 0) << name;
    EXPECT_EQ(h.path, dir.path() + "/BBS/Lord/3RDPARTY.DAT") << name;
  }
  std::string backslashed = "D:" + root_relative;
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  EXPECT_EQ(find_dos_name(backslashed).path, dir.path() + "/BBS/Lord/3RDPARTY.DAT");
}

TEST_F(DosPath, TheExactSpellingWinsAndOtherwiseTheFirstInByteOrder) {
  dir.mkdir("case");
  dir.write("case/readme", "1");
  dir.write("case/README", "2");
  dir.write("case/ReadMe", "3");
  EXPECT_EQ(find_dos_name("case/ReadMe").path, "case/ReadMe");
  EXPECT_EQ(find_dos_name("case/readme").path, "case/readme");
  EXPECT_EQ(find_dos_name("case/rEADME").path, "case/README");
}

TEST_F(DosPath, AMissingDirectoryOnTheWayIsPathNotFound) {
  EXPECT_EQ(find_dos_name("nowhere/3RDPARTY.DAT").dos_error, 3);
  EXPECT_EQ(find_dos_name("bbs/lord/3rdparty.dat/x").dos_error, 3) << "a file is no directory";
  EXPECT_EQ(find_dos_name("bbs/lord/missing.dat").dos_error, 0) << "a missing file is for open";
}

TEST_F(DosPath, LongNamesAreUsedWhole) {
  std::string deep = "a123456789/b123456789/c123456789/d123456789/e123456789/f123456789/g123456789";
  dir.mkdir(deep);
  dir.write(deep + "/3RDPARTY.DAT", "x");
  const FoundName h = find_dos_name(deep + "/3rdparty.dat");
  EXPECT_EQ(h.dos_error, 0);
  EXPECT_EQ(h.path, deep + "/3RDPARTY.DAT");
}

// A walk the host refuses for another reason than a missing name is not
// taken for one: the name cannot be used, and the error says why.
TEST_F(DosPath, AWalkTheHostRefusesGivesItsError) {
  struct Case {
    const char* call;
    int error;
    int code;
    int nth = 1;
    // A directory this user may not read is opened again as a place only:
    // one it may not search either refuses both.
    int times = 1;
  } cases[] = {{"open", EIO, 161},
               {"open", EACCES, 5, 1, 2},
               {"open", ENOTDIR, 3, 3},  // "BBS", after "." and "bbs", which was not there
               {"list", EIO, 161}};
  for (const Case& c : cases) {
    FailingDisk failing(c.call, c.error, c.nth, c.times);
    const DiskInUse use(failing);
    const FoundName h = find_dos_name("bbs/lord/3rdparty.dat");
    EXPECT_EQ(h.dos_error, c.code) << c.call << " " << c.error;
    EXPECT_EQ(failing.failed(), c.times) << c.call << " " << c.error;
  }
  // One it may search but not read is walked through all the same.
  FailingDisk unreadable("open", EACCES, 1, 1);
  const DiskInUse use_unreadable(unreadable);
  EXPECT_EQ(find_dos_name("bbs/lord/3rdparty.dat").path, "BBS/Lord/3RDPARTY.DAT");
  EXPECT_EQ(unreadable.failed(), 1);
  // A directory that may be searched but not listed yields a name spelled
  // as written, in upper case or in lower case; another spelling is
  // refused as the listing was.
  FailingDisk unlisted("list", EACCES, 1, 10);
  const DiskInUse use(unlisted);
  EXPECT_EQ(find_dos_name("BBS/Lord/3rdparty.dat").path, "BBS/Lord/3RDPARTY.DAT");
  EXPECT_EQ(find_dos_name("BBS/Lord/lognow.TXT").dos_error, 5);
  EXPECT_EQ(unlisted.failed(), 1);
}

TEST_F(DosPath, ANameHoldingANulByteIsPathNotFound) {
  FailingDisk counting("none", 0);
  const DiskInUse use(counting);
  EXPECT_EQ(find_dos_name(std::string("bbs\0/lord", 10)).dos_error, 3);
  EXPECT_EQ(counting.seen("open") + counting.seen("list"), 0) << "nothing looked up";
}

// The host calls that look a name up or open it, as the seam sees them.
class LookUps : public HostDisk {
 public:
  std::vector<std::string> calls;
  int openat(int dir, const char* path, int flags, mode_t mode) override {
    calls.push_back(std::string(dir == AT_FDCWD ? "openat here " : "openat ") + path);
    return HostDisk::openat(dir, path, flags, mode);
  }
  int fstat(int fd, struct stat* st) override {
    calls.push_back("fstat");
    return HostDisk::fstat(fd, st);
  }
  int list_at(int dir, std::vector<std::string>* names) override {
    calls.push_back("list");
    return HostDisk::list_at(dir, names);
  }
};

// One open walks its path once, a directory at a time on the descriptor of
// the one before, from the current directory opened as ".": each part
// tried as written, in upper and in lower case, listed only when none of
// them is there, and never looked up by a path.
TEST_F(DosPath, OneOpenWalksThePathOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> calls;
  } cases[] = {
      {"BBS/Lord/3RDPARTY.DAT",
       {"openat here .", "openat BBS", "openat Lord", "openat 3RDPARTY.DAT", "fstat"}},
      {"bbs\\lord\\3RDParty.dat",
       {"openat here .", "openat bbs", "openat BBS", "openat lord", "openat LORD", "list",
        "openat Lord", "openat 3RDParty.dat", "openat 3RDPARTY.DAT", "fstat"}},
  };
  for (const Case& c : cases) {
    LookUps seam;
    const DiskInUse use(seam);
    TextFile f;
    text_bind(f, c.name);
    text_open_read(f);
    text_close(f);
    EXPECT_EQ(seam.calls, c.calls) << c.name;
  }
}

}  // namespace
