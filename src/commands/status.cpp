#include "commands/status.h"

#include <string>

#include "commands/board_files.h"
#include "files/file_exists.h"
#include "process/exit_status.h"
#include "rules/lord_files.h"
#include "rules/lord_registry.h"
#include "rules/settings_fields.h"
#include "rules/settings_lock.h"

namespace {

const char* yes_no(bool b) {
  return b ? "yes" : "no";
}

}  // namespace

int status_command(Report& report) {
  const SettingsLock lock;
  const bool stored = settings_stored();
  // Read without a copy on the disk: status writes nothing.
  const Settings s = stored ? read_settings() : Settings{};
  const bool lord_ok = stored && directory_passes(LORD_DIR_PROBE, s.lord_dir);
  const bool module_ok = stored && directory_passes(MODULE_DIR_PROBE, s.module_dir);
  const bool registry_found = stored && file_exists(registry_name(s));
  const bool files_ok = registry_found && file_exists(log_name(s));
  RegistryScan scan;
  if (registry_found) scan = scan_registry(read_lord_file(registry_name(s)), lord_entry(s));
  const bool installed = scan.current > 0;

  // Printed once everything is known: an error on the way prints nothing.
  std::string out;
  auto put = [&out](const char* key, const std::string& value) {
    out += std::string(key) + ": " + value + "\n";
  };
  put("settings", stored ? "yes" : "no");
  put("sysop", shown_name(s.sysop_name));
  put("bbs", shown_name(s.bbs_name));
  put("lord_dir", shown_name(s.lord_dir));
  put("lord_dir_ok", yes_no(lord_ok));
  put("module_dir", shown_name(s.module_dir));
  put("module_dir_ok", yes_no(module_ok));
  put("lord_files_ok", yes_no(files_ok));
  put("entries", std::to_string(scan.current));
  put("stale_entries", std::to_string(scan.stale));
  put("hidden_entries", std::to_string(scan.hidden));
  put("installed", yes_no(installed));
  report.text(out);

  Json& j = report.json();
  j["installed"] = installed;
  j["entries"] = scan.current;
  j["stale_entries"] = scan.stale;
  j["hidden_entries"] = scan.hidden;
  if (stored) {
    j["settings"] = {{"sysop", cp437_string(s.sysop_name)},
                     {"bbs", cp437_string(s.bbs_name)},
                     {"lord_dir", cp437_string(s.lord_dir)},
                     {"module_dir", cp437_string(s.module_dir)}};
  } else {
    j["settings"] = nullptr;
  }
  j["lord_dir_ok"] = lord_ok;
  j["module_dir_ok"] = module_ok;
  j["lord_files_ok"] = files_ok;
  return installed ? EXIT_DONE : EXIT_CHECK_FAILED;
}
