// SPDX-License-Identifier: MIT
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"

namespace {

// A test's directory is gone when the test ends, also where the test left
// directories in it that their owner may not list or write in, and also
// when it runs as an ordinary user (a child of root runs as nobody, since
// root may remove anything).
TEST(TempDir, ATreeItsOwnerMayNeitherListNorWriteInIsRemovedWhole) {
  const int status = run_in_child(
      [] {
        std::string path;
        {
          TempDir dir;
          path = dir.path();
          dir.mkdir("lord/deeper");
          dir.write("lord/3RDPARTY.DAT", "");
          dir.write("lord/deeper/LOGNOW.TXT", "");
          dir.mkdir("settings");
          if (::chmod((dir / "lord/deeper").c_str(), 0500) != 0 ||
              ::chmod((dir / "lord").c_str(), 0311) != 0 ||
              ::chmod((dir / "settings").c_str(), 0) != 0 ||
              ::chmod(dir.path().c_str(), 0500) != 0) {
            return 2;
          }
        }
        return std::filesystem::symlink_status(path).type() == std::filesystem::file_type::not_found
                   ? 0
                   : 1;
      },
      /*unprivileged=*/true);
  EXPECT_EQ(status, 0) << "1: the directory was left behind; 2: the test could not lay it out";
}

}  // namespace
