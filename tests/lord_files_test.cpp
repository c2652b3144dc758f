// SPDX-License-Identifier: MIT
// LORD's files changed as one: the entry taken out of 3RDPARTY.DAT in place.
// A failure part-way puts the old bytes back and never cuts a line another
// program appended meanwhile without taking the lock, whichever call fails.
#include "rules/lord_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/disk.h"
#include "rules/lord_change.h"
#include "support/failing_disk.h"
#include "support/program_end.h"
#include "support/temp_dir.h"

namespace {

void append_without_lock(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ::close(fd);
}

// The uninstall's change: every copy of the entry taken out, in place.
void remove_entry(const Settings& s) {
  LordChangeRequest request;
  request.lord_dir = s.lord_dir;
  request.uses_log = false;
  const std::string entry = lord_entry(s);
  change_lord_files(request, [&entry](const LordFilesSeen& seen) {
    LordChange change;
    ByteEdits edits;
    for (auto at = seen.registry.find(entry); at != std::string::npos;
         at = seen.registry.find(entry, at + entry.size())) {
      edits.push_back({at, at + entry.size(), ""});
    }
    if (!edits.empty()) change.registry = rewrite_edit(edits);
    return change;
  });
}

TEST(LordFiles, AFailedUninstallPutsTheOldBytesBackAndKeepsAnotherProgramsLine) {
  TempDir dir;
  Settings s;
  s.lord_dir = dir.path() + "/";
  s.module_dir = "/bbs/igm/";
  const std::string other = "C:\\DOORS\\DRAGON\\DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
  const std::string before = other + lord_entry(s) + other + lord_entry(s) + "\x1a";
  const std::string after = other + other + "\x1a";
  const std::string foreign = "  `2NODE2: Barak entered the realm.\r\n";
  int failures = 0;
  for (const char* call : {"pwrite", "ftruncate", "fsync", "fstat"}) {
    for (int nth = 1; nth <= 8; ++nth) {
      SCOPED_TRACE(std::string(call) + " " + std::to_string(nth));
      dir.write("3RDPARTY.DAT", before);
      dir.write("LOGNOW.TXT", "news\r\n");
      FailingDisk failing(call, EIO, nth);
      failing.before_failing = [&] { append_without_lock(dir / "3RDPARTY.DAT", foreign); };
      {
        const DiskInUse use(failing);
        const int status = quiet_end_status([&] { remove_entry(s); });
        if (failing.failed() == 0) continue;  // no such call: the uninstall went through
        EXPECT_NE(status, -1);
      }
      ++failures;
      // Failed once the new bytes were on the disk (removing the journal),
      // the change stands; the other program's line is kept either way.
      const std::string now = dir.read("3RDPARTY.DAT");
      EXPECT_TRUE(now == before + foreign || now == after + foreign) << now;
      EXPECT_FALSE(dir.exists(LORD_JOURNAL_FILE));
    }
  }
  EXPECT_GT(failures, 8);
}

}  // namespace
