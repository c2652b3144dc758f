// SPDX-License-Identifier: MIT
#include "rules/pending_change.h"

#include <optional>
#include <string>
#include <vector>

#include "files/file_exists.h"
#include "rules/lord_change.h"
#include "rules/lord_files.h"
#include "rules/settings_file.h"
#include "rules/settings_lock.h"

void finish_change_left_here(bool dry_run, bool stored_too) {
  const SettingsLock lock;
  forget_foreseen_settings();
  const std::optional<Settings> staged = staged_settings();
  std::vector<std::string> dirs;
  if (staged) dirs.push_back(staged->lord_dir);
  const bool stored = stored_too && settings_stored();
  if (stored) {
    const std::string stored_dir = read_settings().lord_dir;
    if (dirs.empty() || dirs[0] != stored_dir) dirs.push_back(stored_dir);
  }
  for (const std::string& dir : dirs) {
    // Settings that name no LORD directory hold no change to finish.
    if (file_exists(dir + LORD_REGISTRY_FILE, UnsafeProbe::AnswersNotFound)) {
      finish_earlier_change_in(dir, dry_run);
    }
  }
  if (!dry_run) clear_staged_settings(staged.has_value());
  // Neither staged nor stored settings: no change was finished, so none
  // put settings in place, and the command's own look would find none.
  if (stored_too && !stored && !staged) settings_missing_stands();
}
