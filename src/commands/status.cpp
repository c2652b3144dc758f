#include "commands/status.h"

#include <string>

#include "commands/board_files.h"
#include "rules/lord_files.h"
#include "rules/lord_registry.h"
#include "rules/settings_fields.h"
#include "rules/settings_lock.h"

namespace {

// "LORD directory: /bbs/lord/ (3RDPARTY.DAT found)": the directory and
// whether it passes its check, the file it must hold named as `file`.
std::string directory_line(const char* label, const std::string& dir, const char* file,
                           bool found) {
  return std::string(label) + ": " + shown_name(dir) + " (" + file +
         (found ? " found" : " not found") + ")\n";
}

}  // namespace

int status_command(Report& report) {
  const SettingsLock lock;
  if (!settings_stored()) {
    report.line(std::string("settings: ") + SETTINGS_FILE + " not found");
    report.line("not installed");
    return 1;
  }
  // Printed once everything is known: an error on the way prints nothing.
  const Settings s = load_settings();
  std::string out = std::string("settings: ") + SETTINGS_FILE + "\n";
  out += "sysop name: " + shown_name(s.sysop_name) + "\n";
  out += "BBS name: " + shown_name(s.bbs_name) + "\n";
  const bool lord = directory_passes(LORD_DIR_PROBE, s.lord_dir);
  out += directory_line("LORD directory", s.lord_dir, LORD_REGISTRY_FILE, lord);
  const bool module = directory_passes(MODULE_DIR_PROBE, s.module_dir);
  out += directory_line("module directory", s.module_dir, MODULE_DIR_PROBE.named, module);
  std::size_t entries = 0;
  if (lord) {
    entries = entry_positions(read_lord_file(registry_name(s)), lord_entry(s)).size();
    out += std::string("entries in ") + LORD_REGISTRY_FILE + ": " + std::to_string(entries) + "\n";
  }
  out += entries > 0 ? "installed\n" : "not installed\n";
  report.text(out);
  return entries > 0 ? 0 : 1;
}
