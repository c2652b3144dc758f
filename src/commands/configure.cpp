// SPDX-License-Identifier: MIT
#include "commands/configure.h"

#include <optional>
#include <string>

#include "commands/board_files.h"
#include "commands/diff.h"
#include "commands/drive_options.h"
#include "commands/option_table.h"
#include "files/file_exists.h"
#include "process/exit_status.h"
#include "rules/lord_files.h"
#include "rules/lord_registry.h"
#include "rules/settings_fields.h"
#include "rules/settings_lock.h"
#include "rules/typed_text.h"

namespace {

// Turns the settings values on the command line into a checked, saved and reported change of the
// settings file. settings_step lays the given values over a copy of the stored settings and notes
// whether the two differ; entry_fits and stored_directories_pass then judge the result without
// altering it. configure_command holds the settings lock while it reads, checks, saves and
// reports, and tell_settings_step describes the change from the same before and after pair. One
// table ties each command line value to its settings field, so the checks and the report agree on
// which option sets what.
struct GivenValue {
  const char* label;
  const SettingsField* field;
  std::optional<std::string> CommandLine::*value;
};

// The order here is the order in which problems and changes are told. put_given_values
// dereferences find_option's answer for each row, so every member listed needs its row in the
// option table.
constexpr GivenValue kGiven[] = {
    {"sysop name", &SYSOP_NAME_FIELD, &CommandLine::sysop},
    {"BBS name", &BBS_NAME_FIELD, &CommandLine::bbs},
    {"LORD directory", &LORD_DIR_FIELD, &CommandLine::lord_dir},
    {"module directory", &MODULE_DIR_FIELD, &CommandLine::module_dir},
};

// The plain form's lines that change, as edits of the stored plain form.
ByteEdits settings_edits(const SettingsStep& step) {
  // With nothing stored, the whole plain form is one insertion at byte 0, which fits the empty
  // text tell_settings_step passes as the old bytes.
  if (!step.stored) return {{0, 0, plain_settings(step.after)}};
  ByteEdits edits;
  std::size_t at = 0;
  for (const auto member : SETTINGS_LINES) {
    // The 2 is the line's CR LF. Offsets count in the stored form, never the new one: stored lines
    // "Ann" and "Den" cover bytes 0 to 5 and 5 to 10, however long the new first line is.
    const std::size_t end = at + (step.before.*member).size() + 2;
    if (step.after.*member != step.before.*member) {
      edits.push_back({at, end, step.after.*member + "\r\n"});
    }
    at = end;
  }
  return edits;
}

// Why a directory fails its probe: its file missing (with a hint when the
// trailing slash alone is missing), or there and unreadable.
std::string directory_problem(const DirectoryProbe& probe, const std::string& dir) {
  if (const std::string unmapped = unmapped_drive_problem(dir); !unmapped.empty()) return unmapped;
  // The directory and file name are joined with nothing between them, so "/bbs/lord" without its
  // slash looks for a file whose name begins with "lord" in "/bbs".
  const FileAnswer a = file_readable(dir + probe.file);
  if (!a.ok() && !a.missing()) {
    return "cannot read " + printable_in_locale(dir + probe.file) + ": " + a.reason;
  }
  std::string problem = not_found_in(probe.named, printable_in_locale(dir));
  const bool ends_in_separator = !dir.empty() && (dir.back() == '/' || dir.back() == '\\');
  // The probe is tried again with a slash added, and the hint is given only if that passes; a
  // directory that is wrong either way gets the plain message.
  if (!ends_in_separator && directory_passes(probe, dir + "/")) {
    problem += " (the directory must end with /)";
  }
  return problem;
}

}  // namespace

bool put_given_values(const CommandLine& line, bool utf8, Settings& settings, Report& report) {
  bool passed = true;
  for (const GivenValue& given : kGiven) {
    const std::optional<std::string>& value = line.*given.value;
    // Presence counts, not content: an option given an empty value still replaces the stored one.
    if (!value) continue;
    const std::string option = long_form(*find_option(given.value));
    std::string problem;
    const std::optional<std::string> typed = typed_text(*value, utf8, &problem);
    if (!typed) {
      report.problem(option + ": " + problem);
      passed = false;
      // The loop goes on after a refusal so that one run tells every bad value.
      continue;
    }
    const SettingsField& field = *given.field;
    // The value is put in before its probe runs, so after a false return `settings` may hold a
    // refused directory; settings_step then drops the whole step.
    settings.*field.member = field_value(field, *typed);
    if (field.probe != nullptr && !directory_passes(*field.probe, settings.*field.member)) {
      report.problem(option + ": " + directory_problem(*field.probe, settings.*field.member),
                     settings.*field.member + field.probe->file);
      passed = false;
    }
  }
  return passed;
}

bool entry_fits(const CommandLine& line, const Settings& s, Report& report) {
  if (!line.lord_dir && !line.module_dir && line.command != Subcommand::Install) return true;
  if (!lord_entry_fits(s)) {
    report.problem(lord_entry_too_long(s) + "; nothing written");
    return false;
  }
  if (!entry_recognised(s)) {
    report.problem("the entry '" + printable_in_locale(first_line(lord_entry(s))) +
                   "' would not be found again in " + std::string(LORD_REGISTRY_FILE) + " as " +
                   std::string(MODULE_PROGRAM) +
                   " (it must begin its line or follow a '/' or '\\': the module directory "
                   "ends without its separator); nothing written");
    return false;
  }
  return true;
}

bool stored_directories_pass(const CommandLine& line, const SettingsStep& step, Report& report) {
  if (!step.stored) return true;
  bool passed = true;
  for (const GivenValue& given : kGiven) {
    const SettingsField& field = *given.field;
    // Names have no probe, and directories given on the command line were already checked by
    // put_given_values.
    if (field.probe == nullptr || line.*given.value) continue;
    const std::string& dir = step.after.*field.member;
    if (directory_passes(*field.probe, dir)) continue;
    report.problem(std::string("the stored ") + given.label + " in " + SETTINGS_FILE + ": " +
                       directory_problem(*field.probe, dir) +
                       "; run 'orvek-install configure' again; nothing written",
                   dir + field.probe->file);
    passed = false;
  }
  return passed;
}

bool values_given(const CommandLine& line) {
  for (const GivenValue& given : kGiven) {
    if (line.*given.value) return true;
  }
  return false;
}

std::optional<SettingsStep> settings_step(const CommandLine& line, bool utf8, Report& report) {
  SettingsStep step;
  step.stored = settings_stored();
  if (step.stored) step.before = read_settings();
  // Starting from the stored values is what makes an option left out keep its old value.
  step.after = step.before;
  if (!put_given_values(line, utf8, step.after, report)) return std::nullopt;
  // A first save counts as a change even if every value is empty. Otherwise the plain forms
  // decide, so giving the BBS name already stored leaves `changed` false and the file unwritten.
  step.changed = !step.stored || plain_settings(step.after) != plain_settings(step.before);
  return step;
}

void tell_settings_step(const CommandLine& line, const SettingsStep& step, Report& report,
                        Json& diff) {
  report.json()["settings_changed"] = step.changed;
  if (!step.changed) {
    report.line(std::string(SETTINGS_FILE) + " already holds these settings; nothing written.");
    return;
  }
  // Set only on a change and never reset to false here, so a change another step has already
  // recorded in the same report stands.
  report.json()["changed"] = true;
  const bool dry_run = line.dry_run();
  report.line(std::string(dry_run ? "Would save" : "Saved") + " the settings in " + SETTINGS_FILE +
              ":");
  for (const GivenValue& given : kGiven) {
    const auto member = given.field->member;
    if (step.after.*member == step.before.*member) continue;
    report.line(std::string("  ") + given.label + ": '" + printable_in_locale(step.before.*member) +
                "' -> '" + printable_in_locale(step.after.*member) + "'");
  }
  if (line.diff) {
    // The file is scrambled on the disk; its plain lines are what changes.
    const std::string before = step.stored ? plain_settings(step.before) : "";
    // The offset is 0 because `before` is the whole plain form, so the byte positions shown count
    // from its start, not from a place in the scrambled file.
    const FileChange change{std::string(SETTINGS_FILE) + " (unscrambled)", before, 0,
                            settings_edits(step)};
    report.text(change_text(change));
    diff.push_back(change_json(change));
  }
}

void commit_settings(SettingsSave& save, Report& report) {
  // Once the new settings stand under the name, the file has changed,
  // whatever fails after (the directory's sync).
  const auto told = [&] {
    if (!save.in_place()) return;
    report.json()["settings_changed"] = true;
    report.json()["changed"] = true;
  };
  try {
    save.commit();
  } catch (...) {
    // The exception skips the caller's tell_settings_step, so the JSON must learn here that the
    // file was replaced.
    told();
    throw;
  }
  told();
}

int configure_command(const CommandLine& line, bool utf8, Report& report) {
  // The stored settings stay as they are read until the new ones are saved.
  const SettingsLock lock;
  const std::optional<SettingsStep> step = settings_step(line, utf8, report);
  if (!step) return EXIT_CHECK_FAILED;
  tell_dos_names(step->after, true, report);
  if (!entry_fits(line, step->after, report)) return EXIT_CHECK_FAILED;
  const bool dry_run = line.dry_run();
  // A dry run never reaches SettingsSave, so it asks separately whether the file could be
  // replaced, and only when there is something to write.
  if (step->changed && dry_run && !settings_writable(report)) return EXIT_CHECK_FAILED;
  if (step->changed && !dry_run) {
    SettingsSave save(step->after);
    commit_settings(save, report);
  }
  Json diff = Json::array();
  // Told after the commit, so "Saved" is not said of a save that threw.
  tell_settings_step(line, *step, report, diff);
  // With --diff the key is there even when nothing changed, as an empty array.
  if (line.diff) report.json()["diff"] = diff;
  return EXIT_DONE;
}
