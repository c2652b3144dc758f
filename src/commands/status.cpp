// SPDX-License-Identifier: MIT
#include "commands/status.h"

#include <array>
#include <string>

#include "commands/board_files.h"
#include "commands/drive_options.h"
#include "files/file_exists.h"
#include "process/exit_status.h"
#include "rules/lord_files.h"
#include "rules/lord_registry.h"
#include "rules/settings_fields.h"
#include "rules/settings_lock.h"

namespace {

// Everything status finds, before any of it is printed.
struct Found {
  bool stored = false;
  Settings s;
  bool lord_ok = false;
  bool module_ok = false;
  bool files_ok = false;
  RegistryScan scan;
  bool installed = false;
};

// One key of the results: a yes/no, a count, or a stored name (one of the
// "settings" object's in the JSON). The lines and the JSON are both
// written from this table, the lines in its order.
struct StatusKey {
  const char* key;
  bool (*flag)(const Found&);
  std::size_t (*count)(const Found&);
  std::string Settings::*name;
};

constexpr const char* kSettingsKey = "settings";

constexpr StatusKey kKeys[] = {
    {kSettingsKey, [](const Found& f) { return f.stored; }, nullptr, nullptr},
    {"sysop", nullptr, nullptr, &Settings::sysop_name},
    {"bbs", nullptr, nullptr, &Settings::bbs_name},
    {"lord_dir", nullptr, nullptr, &Settings::lord_dir},
    {"lord_dir_ok", [](const Found& f) { return f.lord_ok; }, nullptr, nullptr},
    {"module_dir", nullptr, nullptr, &Settings::module_dir},
    {"module_dir_ok", [](const Found& f) { return f.module_ok; }, nullptr, nullptr},
    {"lord_files_ok", [](const Found& f) { return f.files_ok; }, nullptr, nullptr},
    {"entries", nullptr, [](const Found& f) { return f.scan.current; }, nullptr},
    {"stale_entries", nullptr, [](const Found& f) { return f.scan.stale; }, nullptr},
    {"hidden_entries", nullptr, [](const Found& f) { return f.scan.hidden; }, nullptr},
    {"installed", [](const Found& f) { return f.installed; }, nullptr, nullptr},
};

// The JSON's top-level keys: every one but the names, which "settings"
// holds.
constexpr std::size_t kJsonKeys = [] {
  std::size_t n = 0;
  for (const StatusKey& k : kKeys) n += k.name == nullptr ? 1 : 0;
  return n;
}();

constexpr auto kJsonKeyList = [] {
  std::array<const char*, kJsonKeys> out{};
  std::size_t i = 0;
  for (const StatusKey& k : kKeys) {
    if (k.name == nullptr) out[i++] = k.key;
  }
  return out;
}();

std::string line_value(const StatusKey& k, const Found& f) {
  if (k.flag != nullptr) return k.flag(f) ? "yes" : "no";
  if (k.count != nullptr) return std::to_string(k.count(f));
  return printable_in_locale(f.s.*k.name);
}

Json json_value(const StatusKey& k, const Found& f) {
  if (k.key == std::string_view(kSettingsKey)) {
    if (!f.stored) return nullptr;
    Json settings = Json::object();
    for (const StatusKey& n : kKeys) {
      if (n.name != nullptr) settings[n.key] = cp437_json(f.s.*n.name);
    }
    return settings;
  }
  if (k.flag != nullptr) return k.flag(f);
  return k.count(f);
}

}  // namespace

std::span<const char* const> status_json_keys() {
  return kJsonKeyList;
}

int status_command(const CommandLine& line, Report& report) {
  const SettingsLock lock;
  Found f;
  f.stored = settings_stored();
  // Read without a copy on the disk: status writes nothing.
  if (f.stored) f.s = read_settings();
  if (f.stored) {
    tell_dos_names(f.s, true, report);
    for (const std::string* dir : {&f.s.lord_dir, &f.s.module_dir}) {
      if (const std::string unmapped = unmapped_drive_problem(*dir); !unmapped.empty()) {
        report.note("'" + printable_in_locale(*dir) + "': " + unmapped);
      }
    }
  }
  f.lord_ok = f.stored && directory_passes(LORD_DIR_PROBE, f.s.lord_dir);
  f.module_ok = f.stored && directory_passes(MODULE_DIR_PROBE, f.s.module_dir);
  const bool registry_found = f.stored && file_exists(registry_name(f.s));
  f.files_ok = registry_found && file_exists(log_name(f.s));
  if (registry_found) {
    f.scan = scan_registry(read_lord_registry(f.s.lord_dir, line.dry_run()), lord_entry(f.s));
  }
  f.installed = f.scan.current > 0;

  // Printed once everything is known: an error on the way prints nothing.
  std::string out;
  Json& j = report.json();
  for (const StatusKey& k : kKeys) {
    out += std::string(k.key) + ": " + line_value(k, f) + "\n";
    if (k.name == nullptr) j[k.key] = json_value(k, f);
  }
  report.text(out);
  return f.installed ? EXIT_DONE : EXIT_CHECK_FAILED;
}
