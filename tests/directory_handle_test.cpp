// SPDX-License-Identifier: MIT
// Directories opened once: a handle opened from a path or beneath another
// handle, names beneath it that never lead out of it, and one run of each
// command and of the menu's install walking each directory it works in
// once, every other name reached beneath a handle.
#include "files/directory_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/disk.h"
#include "files/dos_path.h"
#include "rules/scrambler.h"
#include "screens/install_module.h"
#include "support/in_process_command.h"
#include "support/lord_bytes.h"
#include "support/scripted_console.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

// The seam's walks: each open that starts from the current directory's
// place rather than from a directory already open ("/" or "."), by name.
class WalkCounting : public HostDisk {
 public:
  std::map<std::string, int> walks;
  int openat(int dir, const char* path, int flags, mode_t mode) override {
    if (dir == AT_FDCWD) ++walks[path];
    return HostDisk::openat(dir, path, flags, mode);
  }
};

std::vector<PathName> names_of(std::initializer_list<const char*> parts) {
  std::vector<PathName> out;
  for (const char* p : parts) out.push_back({{p}, false});
  return out;
}

TEST(DirectoryHandle, OpensFromAPathOrBeneathAnotherHandleAndNeverLeavesIt) {
  TempDir dir;
  dir.mkdir("drive");
  dir.mkdir("drive/LORD");
  dir.write("drive/LORD/3RDPARTY.DAT", "x");
  dir.write("SECRET.DAT", "outside");

  SafeOpen failed;
  const Directory absolute = DirectoryHandle::open(exact_names(dir / "drive"), &failed);
  ASSERT_TRUE(absolute);
  EXPECT_EQ(absolute->path(), dir / "drive/");
  const Directory relative = DirectoryHandle::open(exact_names("drive"), &failed);
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->path(), "drive/");

  const Directory lord =
      DirectoryHandle::open_beneath(absolute, names_of({"LORD", ".", "."}), &failed);
  ASSERT_TRUE(lord);
  EXPECT_EQ(lord->path(), dir / "drive/LORD/");
  const SafeOpen registry = lord->open_name({{"3RDPARTY.DAT"}, false}, O_RDONLY | O_CLOEXEC, 0);
  ASSERT_GE(registry.fd, 0);
  EXPECT_EQ(registry.path, dir / "drive/LORD/3RDPARTY.DAT");
  ::close(registry.fd);

  // ".." goes back to the directory walked before, and no further than the
  // handle it started from.
  const Directory back = DirectoryHandle::open_beneath(absolute, names_of({"LORD", ".."}), &failed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back, absolute);
  for (const auto& out : {names_of({".."}), names_of({"LORD", "..", ".."})}) {
    EXPECT_FALSE(DirectoryHandle::open_beneath(absolute, out, &failed));
    EXPECT_EQ(failed.error, ENOENT);
    EXPECT_EQ(walk_error_code(failed), 3) << "path not found, as above a drive's root";
  }
  // Where the walk stopped is said as a failure of a directory on the way.
  EXPECT_FALSE(DirectoryHandle::open_beneath(absolute, names_of({"LORD", "GONE"}), &failed));
  EXPECT_EQ(failed.stage, OpenStage::Directory);
  EXPECT_EQ(failed.path, dir / "drive/LORD/GONE/");
}

TEST(DirectoryHandle, WhileHeldEachDirectoryIsWalkedOnce) {
  TempDir dir;
  dir.mkdir("LORD");
  dir.write("LORD/3RDPARTY.DAT", "x");
  dir.write("LORD/LOGNOW.TXT", "y");
  WalkCounting counting;
  const DiskInUse use(counting);
  const auto look = [] {
    for (const char* name : {"LORD/3RDPARTY.DAT", "lord\\lognow.txt", "LORD/3rdparty.dat"}) {
      const FoundName found = find_dos_name(name);
      EXPECT_EQ(found.dos_error, 0) << name;
    }
  };
  look();
  EXPECT_EQ(counting.walks["."], 3) << "each name walked on its own";
  counting.walks.clear();
  {
    const DirectoriesHeld held;
    look();
    look();
  }
  EXPECT_EQ(counting.walks["."], 1);
  counting.walks.clear();
  look();
  EXPECT_EQ(counting.walks["."], 3) << "let go with the last holder";
}

// A board laid out under a fresh directory, and the walks one run makes.
class OneWalkEach : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    dir.mkdir("lord");
    dir.mkdir("igm");
    dir.write("lord/3RDPARTY.DAT", "OTHER.EXE * C:\\LORD\\\r\n`2Other\r\n");
    dir.write("lord/LOGNOW.TXT", "`2Hello\r\n");
    dir.write("igm/ORVEKCFG.EXE", "");
  }
  std::map<std::string, int> walks_of(const std::vector<std::string>& args) {
    WalkCounting counting;
    const DiskInUse use(counting);
    const InProcessOutcome o = run_in_process(args);
    EXPECT_EQ(o.status, 0) << args.front() << ": " << o.detail;
    return counting.walks;
  }
  TempDir dir;
};

// A directory walked from the root opens "/" once; the current directory
// is opened as "." once; nothing else is opened from the current place.
TEST_F(OneWalkEach, CommandsAndTheMenusInstallWalkEachDirectoryOnce) {
  const std::vector<std::string> values = {
      "--lord-dir", dir / "lord/", "--module-dir", dir / "igm/", "--sysop", "Jo", "--bbs", "Board"};
  std::vector<std::string> install = {"install"};
  install.insert(install.end(), values.begin(), values.end());
  const std::map<std::string, int> once = {{"/", 1}, {".", 1}};
  EXPECT_EQ(walks_of(install), once) << "install";
  EXPECT_EQ(walks_of({"status"}), once) << "status";
  EXPECT_EQ(walks_of({"uninstall"}), once) << "uninstall";

  // The menu's I, over the settings the commands left (the entry is taken
  // out again by the uninstall above).
  WalkCounting counting;
  const DiskInUse use(counting);
  run(install_module);
  EXPECT_EQ(counting.walks, once) << "the menu's install";
  EXPECT_NE(dir.read("lord/3RDPARTY.DAT").find("ORVEK.EXE"), std::string::npos);
}

// Every open by the name it opens, from wherever it starts.
class NameCounting : public HostDisk {
 public:
  std::map<std::string, int> opens;
  std::map<std::string, int> walks;  // as WalkCounting counts them
  int openat(int dir, const char* path, int flags, mode_t mode) override {
    ++opens[path];
    if (dir == AT_FDCWD) ++walks[path];
    return HostDisk::openat(dir, path, flags, mode);
  }
};

// With a drive map, each drive's directory is walked once for the run, and
// every name on the drive beneath it.
TEST_F(OneWalkEach, ADrivesDirectoryIsWalkedOnce) {
  dir.mkdir("board");
  dir.mkdir("board/lord");
  dir.mkdir("board/igm");
  dir.write("board/lord/3RDPARTY.DAT", "OTHER.EXE * C:\\LORD\\\r\n`2Other\r\n");
  dir.write("board/lord/LOGNOW.TXT", "`2Hello\r\n");
  dir.write("board/igm/ORVEKCFG.EXE", "");
  NameCounting counting;
  const DiskInUse use(counting);
  const InProcessOutcome o =
      run_in_process({"install", "--drive", "C:=" + (dir / "board"), "--lord-dir", "C:\\LORD\\",
                      "--module-dir", "C:\\IGM\\", "--sysop", "Jo", "--bbs", "Board"});
  set_drive_map({}, std::nullopt);
  EXPECT_EQ(o.status, 0) << o.detail;
  EXPECT_EQ(counting.opens["board"], 1);
  EXPECT_EQ(counting.walks, (std::map<std::string, int>{{"/", 1}, {".", 1}}))
      << "the current drive found from the current directory the run holds";
  EXPECT_EQ(counting.opens["lord"], 1) << "LORD, as DOS names it, found in lower case";
  EXPECT_EQ(dir.read("board/lord/3RDPARTY.DAT"),
            "OTHER.EXE * C:\\LORD\\\r\n`2Other\r\n" + expected_entry("C:\\IGM\\", "C:\\LORD\\"));
}

}  // namespace
