// SPDX-License-Identifier: MIT
// Files read whole.
#include "files/whole_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// Writes 70,006 bytes with a Ctrl-Z among the first, opens them by a lower-case name and expects
// text_read_all to return them unchanged.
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

}  // namespace
