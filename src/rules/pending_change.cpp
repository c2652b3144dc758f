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
  if (stored_too && settings_stored()) {
    const std::string stored = read_settings().lord_dir;
    if (dirs.empty() || dirs[0] != stored) dirs.push_back(stored);
  }
  for (const std::string& dir : dirs) {
    // Settings that name no LORD directory hold no change to finish.
    if (file_exists(dir + LORD_REGISTRY_FILE, UnsafeProbe::AnswersNotFound)) {
      finish_earlier_change_in(dir, dry_run);
    }
  }
  if (!dry_run) clear_staged_settings(staged.has_value());
}
