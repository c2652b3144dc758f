// SPDX-License-Identifier: MIT
#include "files/dosbox_mounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs dosbox_mounts over small DOSBox configurations held as text and compares the drives it
// yields, order included. The mounts helper supplies a fixed configuration directory and home, and
// cuts each result down to this pair of letter and path, whose defaulted equality lets whole
// vectors be compared at once. The last test calls dosbox_mounts directly, because the pair drops
// the line number and the helper always passes a home.
struct Mount {
  char letter;
  std::string path;
  bool operator==(const Mount&) const = default;
};

std::vector<Mount> mounts(std::string_view text) {
  std::vector<Mount> out;
  // A relative path is joined to the first directory and a leading ~/ to the second, so "." gives
  // /home/sysop/dosbox/. while ~/bbs gives /home/sysop/bbs. The join is plain text: "." and ".."
  // stay in the result.
  for (const DosboxMount& m : dosbox_mounts(text, "/home/sysop/dosbox", "/home/sysop")) {
    out.push_back({m.letter, m.path});
  }
  return out;
}

TEST(DosboxMounts, ReadsTheMountsOfTheAutoexecSection) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<Mount> want;
  } cases[] = {
      {"the usual recipe: a relative path, from the configuration's directory",
       "[sdl]\nfullscreen=false\n[autoexec]\nmount c .\nc:\ncd lord\nlord.exe\n",
       {{'C', "/home/sysop/dosbox/."}}},
      {"absolute, quoted with blanks, a letter with its colon, any case",
       "[AutoExec]\r\nMOUNT C /srv/bbs\r\n@mount d: \"/srv/my games\"\r\n"
       "  mount\te   'rel dir'  \r\n",
       {{'C', "/srv/bbs"}, {'D', "/srv/my games"}, {'E', "/home/sysop/dosbox/rel dir"}}},
      {"CD-ROM and floppy mounts skipped, a directory's type kept, options with values passed",
       "[autoexec]\nmount d /media/cdrom -t cdrom\nmount a /floppy -t floppy\n"
       "mount -t iso f /iso\nmount g /games -t dir -label GAMES\nmount h -freesize 100 /big\n",
       {{'G', "/games"}, {'H', "/big"}}},
      {"other sections, imgmount, other commands and comments are not mounts",
       "[dosbox]\nmount x /not/autoexec\n[autoexec]\n# mount y /comment\nimgmount d cd.iso\n"
       "rem mount z /remark\necho mount q /echoed\nmount\nmount c\nmount 1 /digit\n"
       "[serial]\nmount w /after\n",
       {}},
      {"a letter mounted twice keeps the first, until mount -u frees it",
       "[autoexec]\nmount c /first\nmount c /second\nmount d /disk\nmount -u d\nmount d /again\n",
       {{'C', "/first"}, {'D', "/again"}}},
      {"no autoexec section", "[sdl]\nmount c /x\n", {}},
      {"the user's home, as DOSBox takes ~",
       "[autoexec]\nmount c ~/bbs\nmount d ~\nmount e ~other/x\n",
       {{'C', "/home/sysop/bbs"}, {'D', "/home/sysop"}, {'E', "/home/sysop/dosbox/~other/x"}}},
      {"a last line without its end",
       "[autoexec]\nmount c ../bbs",
       {{'C', "/home/sysop/dosbox/../bbs"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(mounts(c.text), c.want) << c.name;
}

TEST(DosboxMounts, SaysTheLineOfEachMount) {
  const std::vector<DosboxMount> m = dosbox_mounts("[autoexec]\n\nmount c /a\n", "/");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].line, 3);
  // A directory that already ends in a slash gets no second one: "/" and "a" give "/a".
  EXPECT_EQ(dosbox_mounts("[autoexec]\nmount c a\n", "/")[0].path, "/a");
  EXPECT_EQ(dosbox_mounts("[autoexec]\nmount c ~/a\n", "/conf")[0].path, "/conf/~/a")
      << "without a home, ~ is a name";
}

}  // namespace
