/*
 * Reports the stored settings, whether the two files they point to exist, and how many entries the
 * registry holds. Settings come first because both directories and the entry searched for are
 * taken from them. The result is 0 with at least one entry and 1 otherwise.
 */
#include "app/cli_status.h"

#include <string>

#include "app/cli_files.h"
#include "app/lord_registry.h"
#include "config/settings_lock.h"
#include "install/lord_files.h"
#include "util/file_exists.h"

namespace {

std::string found(bool yes) {
  return yes ? "found" : "not found";
}

}  // namespace

int cli_status(Report& report) {
  const SettingsLock lock;
  if (!settings_stored()) {
    report.line(std::string("settings: ") + SETTINGS_FILE + " not found");
    report.line("not installed");
    return 1;
  }
  const Settings s = load_settings();
  report.line(std::string("settings: ") + SETTINGS_FILE);
  report.line("sysop name: " + visible(s.sysop_name));
  report.line("BBS name: " + visible(s.bbs_name));
  // The name is joined straight on, so lord_dir must end with a slash, as in /bbs/lord/.
  const bool lord = file_exists(s.lord_dir + "3RDParty.dat");
  report.line("LORD directory: " + visible(s.lord_dir) + " (3RDPARTY.DAT " + found(lord) + ")");
  const bool module = file_exists(s.module_dir + "ORVEKCFG.EXE");
  report.line("module directory: " + visible(s.module_dir) + " (ORVEKCFG.EXE " + found(module) +
              ")");
  // Stays 0 when the registry isn't found, which then reads as not installed.
  std::size_t entries = 0;
  if (lord) {
    entries = entry_positions(file_bytes(registry_name(s)), lord_entry(s)).size();
    report.line("entries in 3RDPARTY.DAT: " + std::to_string(entries));
  }
  report.line(entries > 0 ? "installed" : "not installed");
  return entries > 0 ? 0 : 1;
}
