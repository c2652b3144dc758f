#include "util/file_exists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {

TEST(FileExists, AnswersWithoutEverEndingTheProgram) {
  TempDir dir;
  dir.mkdir("lord");
  dir.write("lord/3RDPARTY.DAT", "x");
  dir.write("empty", "");
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {
      {"lord/3RDParty.dat", true},
      {"LORD\\3rdparty.DAT", true},
      {dir / "lord/3RDPARTY.DAT", true},
      {"empty", true},
      {"lord/missing.dat", false},
      {"nowhere/3RDParty.dat", false},
      {"lord", false},
      {"lord/", false},
      {"", false},
      {"lord/3RDPARTY.DAT/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(file_exists(c.name), c.exists) << c.name;
}

TEST(FileExists, AnUnreadableFileAnswersFalse) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can read any file";
  TempDir dir;
  dir.write("locked", "x");
  ::chmod((dir / "locked").c_str(), 0);
  EXPECT_FALSE(file_exists("locked"));
}

}  // namespace
