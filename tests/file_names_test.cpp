// SPDX-License-Identifier: MIT
// Files reached by their names: erased, and a leftover of an earlier run
// cleared away.
#include "files/file_names.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "files/disk.h"
#include "support/failing_disk.h"
#include "support/program_end.h"
#include "support/temp_dir.h"

namespace {

class FileNamesTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(FileNamesTest, EraseRemovesTheFileInAnyLetterCase) {
  dir.write("B", "old");
  file_erase("b");
  EXPECT_FALSE(dir.exists("B"));
}

// A leftover is erased if there is one; none, or no directory for one, is
// nothing to do. An erase the host refuses ends the program.
TEST_F(FileNamesTest, ClearingALeftoverErasesItOrFindsNone) {
  dir.write("Encode.$$$", "left over");
  file_clear_stale("encode.$$$");
  EXPECT_FALSE(dir.exists("Encode.$$$"));
  file_clear_stale("encode.$$$");
  file_clear_stale("nodir/encode.$$$");
  dir.write("decode.$$$", "left over");
  FailingDisk failing("unlink", EIO);
  const DiskInUse use(failing);
  EXPECT_EQ(quiet_end_status([] { file_clear_stale("decode.$$$"); }), 160);
  EXPECT_TRUE(dir.exists("decode.$$$"));
}

}  // namespace
