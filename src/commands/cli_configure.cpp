/*
 * Changes stored settings from command-line options. Given values are laid over a copy of the
 * stored ones and checked, and only if all pass is the result compared, saved and reported field
 * by field. Any failed check returns 1 with nothing saved.
 */
#include "commands/cli_configure.h"

#include <optional>
#include <string>

#include "commands/cli_diff.h"
#include "commands/cli_files.h"
#include "rules/file_exists.h"
#include "rules/settings_file.h"
#include "rules/settings_lock.h"
#include "rules/typed_text.h"
#include "rules/upper_case.h"

namespace {

// Ties an option to its settings field through two member pointers, so the same loops serve every
// field. A new setting needs a row in kFields.
struct Field {
  const char* option;
  const char* label;
  std::string Settings::*member;
  const std::optional<std::string> CommandLine::*value;
};

constexpr Field kFields[] = {
    {"--sysop", "sysop name", &Settings::sysop_name, &CommandLine::sysop},
    {"--bbs", "BBS name", &Settings::bbs_name, &CommandLine::bbs},
    {"--lord-dir", "LORD directory", &Settings::lord_dir, &CommandLine::lord_dir},
    {"--module-dir", "module directory", &Settings::module_dir, &CommandLine::module_dir},
};

// The directory checks of the configuration screen, with its messages.
bool directory_passes(const Settings& s, std::string Settings::*member, Report& report) {
  // Tests only the field being set: names pass straight through, and a stored directory that
  // wasn't given again isn't looked at.
  if (member == &Settings::lord_dir && !file_exists(s.lord_dir + "3RDParty.dat")) {
    report.problem("--lord-dir: 3RDParty.DAT not found in " + visible(s.lord_dir));
    return false;
  }
  if (member == &Settings::module_dir && !file_exists(s.module_dir + "ORVEKCFG.EXE")) {
    report.problem("--module-dir: ORVEKCFG.EXE not found in " + visible(s.module_dir));
    return false;
  }
  return true;
}

}  // namespace

int cli_configure(const CommandLine& line, bool utf8, Report& report) {
  // The stored settings stay as they are read until the new ones are saved.
  const SettingsLock lock;
  const bool stored = settings_stored();
  // With no settings file the comparison starts from default values.
  const Settings before = stored ? load_settings() : Settings{};
  Settings after = before;

  bool passed = true;
  for (const Field& field : kFields) {
    const std::optional<std::string>& given = line.*field.value;
    // An option not given keeps its stored value.
    if (!given) continue;
    std::string problem;
    std::optional<std::string> text = typed_text(*given, utf8, &problem);
    if (!text) {
      report.problem(std::string(field.option) + ": " + problem);
      passed = false;
      // Carries on to the next field, so that one run reports the problems of every option.
      continue;
    }
    // Names are upper-cased as the screen does; directories kept as typed.
    const bool name = field.member == &Settings::sysop_name || field.member == &Settings::bbs_name;
    after.*field.member = name ? upper_case(*text) : *text;
    // The check stands left of && so that it still runs, and reports, after an earlier failure. It
    // reads the new value from after, so the assignment must come first.
    passed = directory_passes(after, field.member, report) && passed;
  }
  if (!passed) return 1;

  // Without a stored file this is skipped, so a first run saves even if the values equal the
  // defaults.
  if (stored && plain_settings(after) == plain_settings(before)) {
    report.line(std::string(SETTINGS_FILE) + " already holds these settings; nothing written.");
    return 0;
  }
  // Both --check and --diff leave the file alone; the report then says "Would save".
  const bool dry_run = line.check || line.diff;
  if (!dry_run) save_settings(after);
  report.line(std::string(dry_run ? "Would save" : "Saved") + " the settings in " + SETTINGS_FILE +
              ":");
  for (const Field& field : kFields) {
    // Lists only what changed: a new sysop name alone gives one line with the old and new values.
    if (after.*field.member == before.*field.member) continue;
    report.line(std::string("  ") + field.label + ": '" + visible(before.*field.member) + "' -> '" +
                visible(after.*field.member) + "'");
  }
  if (line.diff) {
    // The file is scrambled on the disk; its plain lines are what changes.
    report.text(unified_diff(std::string(SETTINGS_FILE) + " (unscrambled)",
                             stored ? plain_settings(before) : "", plain_settings(after)));
  }
  return 0;
}
