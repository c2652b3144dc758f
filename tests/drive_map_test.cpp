// SPDX-License-Identifier: MIT
#include "files/drive_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using From = DosPlace::From;

// C: the board, D: a second disk, E: a directory inside C:'s (reached
// through a link, so its canonical form differs from the name given).
DriveMap board_map() {
  DriveMap map;
  map.put('d', "/mnt/disk2", "/mnt/disk2");
  map.put('C', "/srv/bbs", "/srv/bbs");
  map.put('E', "/home/sysop/doors", "/srv/bbs/doors");
  return map;
}

struct Resolution {
  const char* path;
  const char* cwd;
  From from;
  char drive;
  const char* dir;
  std::vector<std::string> parts;
  bool ends_in_separator;
};

TEST(DriveMap, ResolvesDosPathsThroughTheMap) {
  const Resolution cases[] = {
      // A mapped drive, in either letter case; names kept as typed.
      {"C:\\LORD\\", "/tmp", From::Drive, 'C', "/srv/bbs", {"LORD"}, true},
      {"c:\\Lord\\3rdParty.dat",
       "/tmp",
       From::Drive,
       'C',
       "/srv/bbs",
       {"Lord", "3rdParty.dat"},
       false},
      {"d:/games/lord/", "/tmp", From::Drive, 'D', "/mnt/disk2", {"games", "lord"}, true},
      {"C:\\", "/tmp", From::Drive, 'C', "/srv/bbs", {}, true},
      {"C:", "/tmp", From::Drive, 'C', "/srv/bbs", {}, false},
      // ".." at the drive's root stays there; "." is dropped.
      {"C:\\..\\..\\LORD\\", "/tmp", From::Drive, 'C', "/srv/bbs", {"LORD"}, true},
      {"C:\\DOORS\\..\\..\\ETC\\.\\PASSWD",
       "/",
       From::Drive,
       'C',
       "/srv/bbs",
       {"ETC", "PASSWD"},
       false},
      {"C:\\DOORS\\ORVEK\\..\\LORD\\",
       "/tmp",
       From::Drive,
       'C',
       "/srv/bbs",
       {"DOORS", "LORD"},
       true},
      // A drive the map lacks.
      {"F:\\LORD\\", "/srv/bbs", From::Unmapped, 'F', "", {"LORD"}, true},
      {"f:lord", "/srv/bbs", From::Unmapped, 'F', "", {"lord"}, false},
      // "\" on the current drive: the deepest mapped drive holding the
      // current directory, by its canonical form; else the host's root.
      {"\\LORD\\", "/srv/bbs/doors/orvek", From::Drive, 'E', "/home/sysop/doors", {"LORD"}, true},
      {"/LORD/", "/srv/bbs/lord", From::Drive, 'C', "/srv/bbs", {"LORD"}, true},
      {"\\..\\LORD\\", "/srv/bbs", From::Drive, 'C', "/srv/bbs", {"LORD"}, true},
      {"\\LORD\\", "/srv/bbsx", From::HostRoot, 0, "", {"LORD"}, true},
      {"/srv/bbs/lord/", "/tmp", From::HostRoot, 0, "", {"srv", "bbs", "lord"}, true},
      // "X:NAME": from the current directory on the current drive, else
      // from the drive's root.
      {"C:LORD\\", "/srv/bbs/lord", From::CurrentDirectory, 0, "", {"LORD"}, true},
      {"D:LORD\\", "/srv/bbs/doors", From::Drive, 'D', "/mnt/disk2", {"LORD"}, true},
      // Relative names: from the current directory, as the host walks them.
      {"..\\LORD\\", "/srv/bbs/doors", From::CurrentDirectory, 0, "", {"..", "LORD"}, true},
      {"lord/./", "/srv/bbs", From::CurrentDirectory, 0, "", {"lord", "."}, true},
      {"", "/srv/bbs", From::CurrentDirectory, 0, "", {}, false},
  };
  const DriveMap map = board_map();
  for (const Resolution& c : cases) {
    const DosPlace place = resolve_dos_place(c.path, map, c.cwd);
    const std::string what = std::string(c.path) + " from " + c.cwd;
    EXPECT_EQ(place.from, c.from) << what;
    EXPECT_EQ(place.drive, c.drive) << what;
    EXPECT_EQ(place.dir, c.dir) << what;
    EXPECT_EQ(place.parts, c.parts) << what;
    EXPECT_EQ(place.ends_in_separator, c.ends_in_separator) << what;
  }
}

TEST(DriveMap, WithoutAMapADriveLetterNamesTheHostsRootAndNamesStayAsWritten) {
  const Resolution cases[] = {
      {"C:\\LORD\\", "/srv/bbs", From::HostRoot, 0, "", {"LORD"}, true},
      {"Z:\\..\\bbs", "/srv/bbs", From::HostRoot, 0, "", {"..", "bbs"}, false},
      {"\\bbs\\lord\\", "/srv/bbs", From::HostRoot, 0, "", {"bbs", "lord"}, true},
      {"lord\\..\\lord\\", "/srv/bbs", From::CurrentDirectory, 0, "", {"lord", "..", "lord"}, true},
  };
  for (const Resolution& c : cases) {
    const DosPlace place = resolve_dos_place(c.path, DriveMap{}, c.cwd);
    EXPECT_EQ(place.from, c.from) << c.path;
    EXPECT_EQ(place.parts, c.parts) << c.path;
    EXPECT_EQ(place.ends_in_separator, c.ends_in_separator) << c.path;
  }
}

TEST(DriveMap, OneMappingALetterKeptInLetterOrder) {
  DriveMap map = board_map();
  map.put('c', "/other", "/other");
  ASSERT_EQ(map.drives.size(), 3u);
  EXPECT_EQ(map.drives[0].letter, 'C');
  EXPECT_EQ(map.drives[0].dir, "/other");
  EXPECT_EQ(map.drives[1].letter, 'D');
  EXPECT_EQ(map.drives[2].letter, 'E');
  EXPECT_EQ(map.find('e'), &map.drives[2]);
  EXPECT_EQ(map.find('Q'), nullptr);
  // A drive mapped to the host's root holds every directory.
  DriveMap root;
  root.put('Z', "/", "/");
  EXPECT_EQ(current_drive(root, "/srv/bbs"), &root.drives[0]);
}

TEST(DriveMap, TellsNamesDosCannotOpen) {
  struct Case {
    const char* name;
    bool dos;
  } cases[] = {
      {"LORD", true},        {"ORVEK.EXE", true}, {"12345678.123", true},  {"lord", true},
      {"..", true},          {"\x8E\x99", true},  {"ORVEK-MODULE", false}, {"123456789", false},
      {"ORVEK.EXEC", false}, {"MY DOORS", false}, {"A.B.C", false},        {".PROFILE", false},
      {"A+B", false},        {"A[1]", false},     {"X;Y", false},          {"Q\"", false},
      {"A=B", false},        {"A,B", false},      {"A|B", false},          {"WHAT?", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_dos_name(c.name), c.dos) << c.name;
  EXPECT_EQ(non_dos_names("C:\\DOORS\\ORVEK-MODULE\\ORVEK-MODULE\\MY DOORS\\LORD\\"),
            (std::vector<std::string>{"ORVEK-MODULE", "MY DOORS"}));
  EXPECT_TRUE(non_dos_names("C:\\DOORS\\ORVEK\\").empty());
}

}  // namespace
