// SPDX-License-Identifier: MIT
// The drives a DOSBox configuration mounts: the "mount X PATH" lines of
// its [autoexec] section, read from the configuration's text. Pure: no
// I/O; the caller reads the file and checks the directories.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct DosboxMount {
  char letter = 0;   // 'A' to 'Z'
  std::string path;  // the host directory: absolute, or from the configuration's directory
  int line = 0;      // the line of the configuration it stands on, from 1
};

// The mounts of `text`'s [autoexec] section, in their order, with a
// relative PATH taken from `conf_dir` (the directory the configuration is
// in, absolute), and "~" at its start, as DOSBox takes it, the user's
// `home` (where one is given). The section's name is matched in any letter case, as is
// the word "mount" (also as "@mount", echo off) and its drive letter
// ("c" or "c:"); PATH may be quoted ("..." or '...'). Mounts of a CD-ROM
// or floppy drive ("-t cdrom", "-t floppy", "-t iso") are skipped, as are
// "imgmount" and every other line. A letter already mounted stays as it
// is, as DOSBox refuses to mount it again, until "mount -u X" frees it.
std::vector<DosboxMount> dosbox_mounts(std::string_view text, std::string_view conf_dir,
                                       std::string_view home = "");
