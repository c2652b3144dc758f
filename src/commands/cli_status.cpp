/*
 * Prints the stored settings, whether the files they point to are there, and how many times the
 * IGM's entry stands in LORD's registry. The exit status gives the same answer: 0 with at least
 * one entry, 1 with none or with no settings. The settings lock is taken before the settings are
 * looked for and held until the return.
 */
#include "commands/cli_status.h"

#include <string>

#include "commands/cli_files.h"
#include "rules/file_exists.h"
#include "rules/lord_files.h"
#include "rules/lord_registry.h"
#include "rules/settings_lock.h"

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
  // Printed once everything is known: an error on the way prints nothing.
  const Settings s = load_settings();
  std::string out = std::string("settings: ") + SETTINGS_FILE + "\n";
  out += "sysop name: " + visible(s.sysop_name) + "\n";
  out += "BBS name: " + visible(s.bbs_name) + "\n";
  const bool lord = file_exists(s.lord_dir + "3RDParty.dat");
  out += "LORD directory: " + visible(s.lord_dir) + " (3RDPARTY.DAT " + found(lord) + ")\n";
  const bool module = file_exists(s.module_dir + "ORVEKCFG.EXE");
  out += "module directory: " + visible(s.module_dir) + " (ORVEKCFG.EXE " + found(module) + ")\n";
  // Stays 0 when the registry was not found: file_bytes needs a file that exists, and the answer
  // is then "not installed".
  std::size_t entries = 0;
  if (lord) {
    entries = entry_positions(file_bytes(registry_name(s)), lord_entry(s)).size();
    out += "entries in 3RDPARTY.DAT: " + std::to_string(entries) + "\n";
  }
  out += entries > 0 ? "installed\n" : "not installed\n";
  report.text(out);
  return entries > 0 ? 0 : 1;
}
