#include "commands/configure.h"

#include <optional>
#include <string>

#include "commands/board_files.h"
#include "commands/diff.h"
#include "commands/option_table.h"
#include "rules/settings_fields.h"
#include "rules/settings_lock.h"
#include "rules/typed_text.h"

namespace {

struct GivenValue {
  const char* label;
  const SettingsField* field;
  std::optional<std::string> CommandLine::*value;
};

constexpr GivenValue kGiven[] = {
    {"sysop name", &SYSOP_NAME_FIELD, &CommandLine::sysop},
    {"BBS name", &BBS_NAME_FIELD, &CommandLine::bbs},
    {"LORD directory", &LORD_DIR_FIELD, &CommandLine::lord_dir},
    {"module directory", &MODULE_DIR_FIELD, &CommandLine::module_dir},
};

}  // namespace

bool put_given_values(const CommandLine& line, bool utf8, Settings& settings, Report& report) {
  bool passed = true;
  for (const GivenValue& given : kGiven) {
    const std::optional<std::string>& value = line.*given.value;
    if (!value) continue;
    const std::string option = long_form(*find_option(given.value));
    std::string problem;
    const std::optional<std::string> typed = typed_text(*value, utf8, &problem);
    if (!typed) {
      report.problem(option + ": " + problem);
      passed = false;
      continue;
    }
    const SettingsField& field = *given.field;
    settings.*field.member = field_value(field, *typed);
    if (field.probe != nullptr && !directory_passes(*field.probe, settings.*field.member)) {
      report.problem(option + ": " +
                     not_found_in(field.probe->named, shown_name(settings.*field.member)));
      passed = false;
    }
  }
  return passed;
}

int configure_command(const CommandLine& line, bool utf8, Report& report) {
  // The stored settings stay as they are read until the new ones are saved.
  const SettingsLock lock;
  const bool stored = settings_stored();
  const Settings before = stored ? load_settings() : Settings{};
  Settings after = before;
  if (!put_given_values(line, utf8, after, report)) return 1;

  if (stored && plain_settings(after) == plain_settings(before)) {
    report.line(std::string(SETTINGS_FILE) + " already holds these settings; nothing written.");
    return 0;
  }
  const bool dry_run = line.check || line.diff;
  if (!dry_run) save_settings(after);
  report.line(std::string(dry_run ? "Would save" : "Saved") + " the settings in " + SETTINGS_FILE +
              ":");
  for (const GivenValue& given : kGiven) {
    const auto member = given.field->member;
    if (after.*member == before.*member) continue;
    report.line(std::string("  ") + given.label + ": '" + shown_name(before.*member) + "' -> '" +
                shown_name(after.*member) + "'");
  }
  if (line.diff) {
    // The file is scrambled on the disk; its plain lines are what changes.
    report.text(unified_diff(std::string(SETTINGS_FILE) + " (unscrambled)",
                             stored ? plain_settings(before) : "", plain_settings(after)));
  }
  return 0;
}
