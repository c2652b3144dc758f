// SPDX-License-Identifier: MIT
// Keeps two runs of the installer in one directory apart: a save, a load
// and an install each hold an exclusive advisory lock (flock) on the
// current directory, where the settings file and its temporary copies
// live, so a second run waits a few seconds and then ends with error 33
// rather than work on the first one's files. The lock needs no file of its
// own. Within one run it is re-entrant: an install holds it and its load
// takes it again without waiting on itself. Taken while the run holds the
// current directory (a command, the menu's install), it is held as long as
// the run holds that directory. Where the file system keeps no
// advisory locks, runs go on without it.
#pragma once

#include <source_location>

class SettingsLock {
 public:
  explicit SettingsLock(std::source_location where = std::source_location::current());
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;
};

// Which taking of the lock holds it now: a number of its own each time it
// is taken, 0 while it is not held or where the file system keeps no
// locks. What a run found under one holding stands until it ends.
int settings_lock_holding();
