// SPDX-License-Identifier: MIT
#include "files/drive_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using From = DosPlace::From;

// C: the board, D: a second disk, E: a directory inside C:'s.
DriveMap board_map() {
  DriveMap map;
  // Put in the order D, C, E, with one letter in lower case; the map holds them as C, D, E in
  // upper case.
  map.put('d', "/mnt/disk2");
  map.put('C', "/srv/bbs");
  map.put('E', "/srv/bbs/doors");
  return map;
}

// As the current drive, this sends a path with a leading separator and no letter to the host's
// root.
constexpr std::optional<char> kNone = std::nullopt;

// One row: path and current go in, the other fields are what must come out. Only a place on a
// mapped drive has both a letter and a dir; an unmapped one keeps its letter with an empty dir,
// and the other two kinds have 0 and an empty dir.
struct Resolution {
  const char* path;
  std::optional<char> current;  // the current drive
  From from;
  char drive;
  const char* dir;
  std::vector<std::string> parts;
  // Tells "C:\" from "C:", which both come out with no parts.
  bool ends_in_separator;
};

// On a mapped drive the parts are settled as they are read. In "C:\DOORS\..\..\ETC\.\PASSWD" the
// first ".." takes DOORS away, the second finds nothing left to take, and "." adds nothing, which
// leaves ETC and PASSWD. From the current directory ".." and "." are kept, since what they lead to
// depends on where the host stands.
TEST(DriveMap, ResolvesDosPathsThroughTheMap) {
  const Resolution cases[] = {
      // A mapped drive, in either letter case; names kept as typed.
      {"C:\\LORD\\", kNone, From::Drive, 'C', "/srv/bbs", {"LORD"}, true},
      {"c:\\Lord\\3rdParty.dat",
       kNone,
       From::Drive,
       'C',
       "/srv/bbs",
       {"Lord", "3rdParty.dat"},
       false},
      {"d:/games/lord/", kNone, From::Drive, 'D', "/mnt/disk2", {"games", "lord"}, true},
      {"C:\\", kNone, From::Drive, 'C', "/srv/bbs", {}, true},
      {"C:", kNone, From::Drive, 'C', "/srv/bbs", {}, false},
      // ".." at the drive's root stays there; "." is dropped.
      {"C:\\..\\..\\LORD\\", kNone, From::Drive, 'C', "/srv/bbs", {"LORD"}, true},
      {"C:\\DOORS\\..\\..\\ETC\\.\\PASSWD",
       kNone,
       From::Drive,
       'C',
       "/srv/bbs",
       {"ETC", "PASSWD"},
       false},
      {"C:\\DOORS\\ORVEK\\..\\LORD\\",
       kNone,
       From::Drive,
       'C',
       "/srv/bbs",
       {"DOORS", "LORD"},
       true},
      // A drive the map lacks.
      {"F:\\LORD\\", 'C', From::Unmapped, 'F', "", {"LORD"}, true},
      {"f:lord", 'C', From::Unmapped, 'F', "", {"lord"}, false},
      // "\" on the current drive; else the host's root.
      {"\\LORD\\", 'E', From::Drive, 'E', "/srv/bbs/doors", {"LORD"}, true},
      {"/LORD/", 'C', From::Drive, 'C', "/srv/bbs", {"LORD"}, true},
      {"\\..\\LORD\\", 'C', From::Drive, 'C', "/srv/bbs", {"LORD"}, true},
      {"\\LORD\\", kNone, From::HostRoot, 0, "", {"LORD"}, true},
      {"/srv/bbs/lord/", kNone, From::HostRoot, 0, "", {"srv", "bbs", "lord"}, true},
      // "X:NAME": from the current directory on the current drive, else
      // from the drive's root.
      {"C:LORD\\", 'C', From::CurrentDirectory, 0, "", {"LORD"}, true},
      {"D:LORD\\", 'E', From::Drive, 'D', "/mnt/disk2", {"LORD"}, true},
      // Relative names: from the current directory, as the host walks them.
      {"..\\LORD\\", 'E', From::CurrentDirectory, 0, "", {"..", "LORD"}, true},
      {"lord/./", 'C', From::CurrentDirectory, 0, "", {"lord", "."}, true},
      {"", 'C', From::CurrentDirectory, 0, "", {}, false},
      // The drive one is on is asked for by its letter, in either case.
      {"c:lord\\", 'C', From::CurrentDirectory, 0, "", {"lord"}, true},
  };
  const DriveMap map = board_map();
  for (const Resolution& c : cases) {
    const DosPlace place = resolve_dos_place(c.path, map, c.current);
    // The current drive is read only when there is one; dereferencing an empty optional is
    // undefined.
    const std::string what =
        std::string(c.path) + " on drive " + (c.current ? std::string(1, *c.current) : "none");
    EXPECT_EQ(place.from, c.from) << what;
    EXPECT_EQ(place.drive, c.drive) << what;
    EXPECT_EQ(place.dir, c.dir) << what;
    EXPECT_EQ(place.parts, c.parts) << what;
    EXPECT_EQ(place.ends_in_separator, c.ends_in_separator) << what;
  }
}

// With an empty map no letter counts as unmapped: even Z: is dropped and the path starts at the
// host's root. No drive root holds ".." back either, so "Z:\..\bbs" keeps both its parts.
TEST(DriveMap, WithoutAMapADriveLetterNamesTheHostsRootAndNamesStayAsWritten) {
  const Resolution cases[] = {
      {"C:\\LORD\\", 'C', From::HostRoot, 0, "", {"LORD"}, true},
      {"Z:\\..\\bbs", 'C', From::HostRoot, 0, "", {"..", "bbs"}, false},
      {"\\bbs\\lord\\", 'C', From::HostRoot, 0, "", {"bbs", "lord"}, true},
      {"lord\\..\\lord\\", 'C', From::CurrentDirectory, 0, "", {"lord", "..", "lord"}, true},
  };
  for (const Resolution& c : cases) {
    const DosPlace place = resolve_dos_place(c.path, DriveMap{}, c.current);
    EXPECT_EQ(place.from, c.from) << c.path;
    EXPECT_EQ(place.parts, c.parts) << c.path;
    EXPECT_EQ(place.ends_in_separator, c.ends_in_separator) << c.path;
  }
}

TEST(DriveMap, OneMappingALetterKeptInLetterOrder) {
  DriveMap map = board_map();
  // The letter is matched in either case, so this replaces the directory of C and the map stays at
  // three drives.
  map.put('c', "/other");
  // Stops the test here on a wrong count, as the lines below index up to the third drive.
  ASSERT_EQ(map.drives.size(), 3u);
  EXPECT_EQ(map.drives[0].letter, 'C');
  EXPECT_EQ(map.drives[0].dir, "/other");
  EXPECT_EQ(map.drives[1].letter, 'D');
  EXPECT_EQ(map.drives[2].letter, 'E');
  // The result points at the map's own entry, not at a copy; a letter without a mapping gives
  // null, which a caller has to check for.
  EXPECT_EQ(map.find('e'), &map.drives[2]);
  EXPECT_EQ(map.find('Q'), nullptr);
}

// A name fits with one to eight characters, then at most one dot and an extension of up to three:
// "12345678.123" is the longest here, while "123456789" and "ORVEK.EXEC" are each one character
// over. ".PROFILE" has nothing before its dot. Lower case, ".." and bytes above ASCII are
// accepted.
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
  // Each name that does not fit is told once, in the order first met: ORVEK-MODULE stands twice in
  // the path but once in the result. The drive letter is not taken for a name.
  EXPECT_EQ(non_dos_names("C:\\DOORS\\ORVEK-MODULE\\ORVEK-MODULE\\MY DOORS\\LORD\\"),
            (std::vector<std::string>{"ORVEK-MODULE", "MY DOORS"}));
  EXPECT_TRUE(non_dos_names("C:\\DOORS\\ORVEK\\").empty());
}

}  // namespace
