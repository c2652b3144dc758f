#include "commands/install.h"

#include <string>

#include "commands/board_files.h"
#include "commands/diff.h"
#include "rules/lord_change.h"
#include "rules/lord_files.h"
#include "rules/lord_registry.h"
#include "rules/settings_lock.h"

namespace {

std::string copies(std::size_t n) {
  return n == 1 ? "1 copy" : std::to_string(n) + " copies";
}

}  // namespace

int install_command(const CommandLine& line, Report& report) {
  // A second installer in this directory waits until the entry is counted
  // and appended, so that two runs at once cannot both find it missing.
  const SettingsLock lock;
  const std::optional<Settings> settings = stored_settings(report);
  if (!settings || !lord_files_found(*settings, {LORD_REGISTRY_FILE, LORD_LOG_FILE}, report)) {
    return 1;
  }
  const std::string registry = registry_name(*settings);
  const std::string log = log_name(*settings);
  const std::string entry = lord_entry(*settings);

  // Decided on what the files hold under their shared locks, and decided
  // again under the exclusive ones before anything is written: with the
  // entry there nothing is opened for writing, and of two installs at once
  // only one appends.
  LordChangeRequest request;
  request.lord_dir = settings->lord_dir;
  request.dry_run = line.check || line.diff;
  std::size_t found = 0;
  const LordChangeMade made = change_lord_files(request, [&](const LordFilesSeen& seen) {
    found = entry_positions(seen.registry, entry).size();
    LordChange change;
    if (found == 0 || line.again) {
      change.registry_append = entry;
      change.log_append = lord_announcement();
    }
    return change;
  });
  if (made.change.empty()) {
    report.line("The entry is already in " + shown_name(registry) + " (" + copies(found) +
                "); nothing written.");
    return 0;
  }
  if (request.dry_run) {
    report.line("Would append the entry to " + shown_name(registry) + " and the announcement to " +
                shown_name(log) + ".");
    if (line.diff) {
      report.text(
          unified_diff(registry, made.seen.registry, after_append(made.seen.registry, entry)));
      const std::string log_before = read_lord_file(log);
      report.text(unified_diff(log, log_before, after_append(log_before, lord_announcement())));
    }
    return 0;
  }
  report.line("Appended the entry to " + shown_name(registry) + " and the announcement to " +
              shown_name(log) + ".");
  return 0;
}

int uninstall_command(const CommandLine& line, Report& report) {
  const SettingsLock lock;
  const std::optional<Settings> settings = stored_settings(report);
  if (!settings || !lord_files_found(*settings, {LORD_REGISTRY_FILE}, report)) return 1;
  const std::string registry = shown_name(registry_name(*settings));
  const bool dry_run = line.check || line.diff;
  const EntryRemoval removal = remove_lord_entry(*settings, dry_run);
  if (removal.copies == 0) {
    report.line("The entry is not in " + registry + "; nothing to remove.");
    return 0;
  }
  report.line(std::string(dry_run ? "Would remove" : "Removed") + " the entry (" +
              copies(removal.copies) + ") from " + registry + ".");
  if (line.diff) report.text(unified_diff(registry_name(*settings), removal.before, removal.after));
  return 0;
}
