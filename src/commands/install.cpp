#include "commands/install.h"

#include <string>

#include "commands/board_files.h"
#include "commands/diff.h"
#include "files/text_file.h"
#include "files/whole_file.h"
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

  // Counted through a descriptor of its own, open only for reading: with
  // the entry there, nothing is opened for writing at all.
  const std::string registry_before = file_bytes(registry);
  const std::size_t found = entry_positions(registry_before, entry).size();
  if (found > 0 && !line.again) {
    report.line("The entry is already in " + visible(registry) + " (" + copies(found) +
                "); nothing written.");
    return 0;
  }
  if (line.check || line.diff) {
    report.line("Would append the entry to " + visible(registry) + " and the announcement to " +
                visible(log) + ".");
    if (line.diff) {
      report.text(unified_diff(registry, registry_before, after_append(registry_before, entry)));
      const std::string log_before = file_bytes(log);
      report.text(unified_diff(log, log_before, after_append(log_before, lord_announcement())));
    }
    return 0;
  }
  append_to_lord(*settings);
  report.line("Appended the entry to " + visible(registry) + " and the announcement to " +
              visible(log) + ".");
  return 0;
}

int uninstall_command(const CommandLine& line, Report& report) {
  const SettingsLock lock;
  const std::optional<Settings> settings = stored_settings(report);
  if (!settings || !lord_files_found(*settings, {LORD_REGISTRY_FILE}, report)) return 1;
  const std::string registry = registry_name(*settings);
  const std::string entry = lord_entry(*settings);

  // The file is read and rewritten through one descriptor, under its lock
  // and in place, so that it stays the file other programs have open or
  // linked, and no writer that honours the lock loses a line.
  TextFile f;
  text_bind(f, registry);
  if (line.check || line.diff) {
    text_open_read(f);
    text_lock(f);  // shared
  } else {
    text_open_append(f);  // under its exclusive lock from the open on
  }
  const std::string before = text_read_all(f);
  const std::size_t found = entry_positions(before, entry).size();
  if (found == 0) {
    text_close(f);
    report.line("The entry is not in " + visible(registry) + "; nothing to remove.");
    return 0;
  }
  const std::string after = without_entry(before, entry);
  if (line.check || line.diff) {
    text_close(f);
    report.line("Would remove the entry (" + copies(found) + ") from " + visible(registry) + ".");
    if (line.diff) report.text(unified_diff(registry, before, after));
    return 0;
  }
  text_rewrite(f, before, after);
  text_close(f);
  report.line("Removed the entry (" + copies(found) + ") from " + visible(registry) + ".");
  return 0;
}
