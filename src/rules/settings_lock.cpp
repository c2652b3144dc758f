// SPDX-License-Identifier: MIT
#include "rules/settings_lock.h"

#include "files/text_file.h"

namespace {

int depth = 0;
int handle = -1;
int holding = 0;
int takings = 0;

}  // namespace

SettingsLock::SettingsLock(std::source_location where) {
  if (depth == 0) {
    handle = file_lock_directory(".", where);
    holding = handle != -1 ? ++takings : 0;
  }
  ++depth;  // only once the lock is had: a failure above ends the program
}

SettingsLock::~SettingsLock() {
  if (--depth == 0) {
    file_unlock_directory(handle);
    handle = -1;
    holding = 0;
  }
}

int settings_lock_holding() {
  return holding;
}
