// SPDX-License-Identifier: MIT
#include "commands/install.h"

#include <functional>
#include <optional>
#include <string>

#include "commands/board_files.h"
#include "commands/configure.h"
#include "commands/diff.h"
#include "files/backup_copy.h"
#include "files/file_failure.h"
#include "process/exit_status.h"
#include "rules/lord_change.h"
#include "rules/lord_files.h"
#include "rules/lord_registry.h"
#include "rules/settings_lock.h"

namespace {

// 1 gives "1 entry"; 0 and 3 give "0 entries" and "3 entries".
std::string entries(std::size_t n) {
  return n == 1 ? "1 entry" : std::to_string(n) + " entries";
}

// These words are the values of "entry" in the JSON, so changing one changes the output. Refused
// shares the last return, which gives every path a value; install_command returns before it fills
// in the JSON for a refused plan.
const char* action_name(EntryAction a) {
  switch (a) {
    case EntryAction::Present:
      return "present";
    case EntryAction::Added:
      return "added";
    case EntryAction::Replaced:
      return "replaced";
    case EntryAction::AddedAgain:
      return "added_again";
    case EntryAction::Refused:
      break;
  }
  return "refused";
}

// --backup: a copy of 3RDPARTY.DAT's old bytes, made under its lock just
// before it is rewritten, and kept once the change is on the disk (a change
// taken back leaves none); its name goes in the results. `written` is the
// request's step once the change is written, kept after the copy.
struct Backup {
  std::optional<BackupCopy> copy;
  std::optional<std::string> name;
};

void keep_backup(const CommandLine& line, const std::string& registry, LordChangeRequest& request,
                 Backup& backup, std::function<void()> written = {}) {
  if (line.backup) {
    request.before_rewrite = [&registry, &backup](const std::string& bytes) {
      backup.copy.emplace(registry, bytes);
      return std::optional<ReplacedFile>(backup.copy->replaced());
    };
  }
  request.once_written = [&backup, written = std::move(written)] {
    // The copy is kept first, so that nothing after it can drop it; a
    // failed sync of its name is said once the results are.
    int kept = 0;
    if (backup.copy && !backup.name) {
      kept = backup.copy->keep();
      // A copy not put in place fails the change before anything beside
      // it is made final: the change is then taken back with it.
      if (kept != 0 && !backup.copy->kept()) {
        file_fail(kept, true, backup.copy->failed_verb(), backup.copy->shown());
      }
      backup.name = backup.copy->shown();
    }
    if (written) written();
    if (kept != 0) file_fail(kept, true, backup.copy->failed_verb(), *backup.name);
  };
}

void tell_backup(const std::optional<std::string>& backup, Report& report) {
  report.json()["backup"] = backup ? cp437_json(*backup) : Json(nullptr);
  if (backup) report.line("The old bytes are kept in " + printable_in_locale(*backup) + ".");
}

// Appends made (or, dry, to be made) without their journal: a script that
// takes every change for one that a kill cannot part is told otherwise.
void tell_unjournaled(const std::string& lord_dir, bool dry_run, Report& report) {
  report.warn(std::string("the appends to LORD's files in '") + lord_dir +
              (dry_run ? "' would be" : "' were") +
              " made without a journal (this user may write the files but create no name beside "
              "them): a run killed part-way there can leave one file changed without the other");
}

// With --check, the files the change would write must be writable, as the
// real run would find them; the real run says when it went ahead without
// its journal.
bool writable(const LordChangeRequest& request, LordChangeMade& made, Report& report) {
  const LordChange& change = made.change;
  if (!request.dry_run || change.empty()) {
    if (made.unjournaled) tell_unjournaled(request.lord_dir, false, report);
    return true;
  }
  bool ok = true;
  bool& unjournaled = made.unjournaled;
  const bool only_appends = !change.rewrites();
  if (change.registry) {
    ok = lord_file_writable(request.lord_dir + LORD_REGISTRY_FILE,
                            change.rewrites() ? LordWrite::Rewrite : LordWrite::Append,
                            only_appends, report, &unjournaled) &&
         ok;
  }
  if (change.log) {
    ok = lord_file_writable(request.lord_dir + LORD_LOG_FILE, LordWrite::Append, only_appends,
                            report, &unjournaled) &&
         ok;
  }
  if (ok && unjournaled) tell_unjournaled(request.lord_dir, true, report);
  return ok;
}

void tell_entry(const InstallPlan& plan, bool dry_run, const std::string& registry,
                const std::string& log, Report& report) {
  const std::string reg = printable_in_locale(registry);
  switch (plan.action) {
    case EntryAction::Present:
      if (plan.removed == 0) {
        report.line("The entry is already in " + reg + "; nothing written.");
      } else {
        report.line("The entry is already in " + reg + "; " +
                    (dry_run ? "would remove " : "removed ") + entries(plan.removed) +
                    " of this IGM naming other directories.");
      }
      return;
    case EntryAction::Replaced:
      report.line(std::string(dry_run ? "Would replace" : "Replaced") + " the entry '" +
                  printable_ascii(plan.replaced_line, LineEnds::Named) + "' in " + reg +
                  " by one naming the current directories, in place; no announcement.");
      if (plan.removed > 0) {
        report.line(std::string(dry_run ? "Would remove " : "Removed ") + entries(plan.removed) +
                    " more naming other directories.");
      }
      return;
    case EntryAction::Added:
    case EntryAction::AddedAgain:
      report.line(std::string(dry_run ? "Would append" : "Appended") + " the entry to " + reg +
                  " and the announcement to " + printable_in_locale(log) + ".");
      return;
    case EntryAction::Refused:
      return;
  }
}

// --diff of one of LORD's files: the change's `edit` of the bytes seen
// (`bytes`, from the file's byte `offset` on), after what finishing a
// change a killed run left does first (`pending`, on a dry run), shown as
// one change of the file as it stands.
void tell_diff(const std::string& name, std::string_view bytes, std::uint64_t offset,
               const std::optional<FileEdit>& edit, const std::optional<PendingPart>& pending,
               Report& report, Json& diff) {
  ByteEdits edits = edit ? edits_from(*edit, offset) : ByteEdits{};
  if (pending) {
    for (ByteEdit& e : edits) {
      e.from += offset - pending->offset;
      e.to += offset - pending->offset;
    }
    edits = compose_edits(pending->now, {pending->edit}, edits);
    bytes = pending->now;
    offset = pending->offset;
  }
  if (edits.empty()) return;
  const FileChange change{name, bytes, offset, edits};
  report.text(change_text(change));
  diff.push_back(change_json(change));
}

}  // namespace

int install_command(const CommandLine& line, bool utf8, Report& report) {
  // A second installer in this directory waits until this one is done.
  const SettingsLock lock;
  if (!values_given(line) && !settings_stored()) {
    stored_settings(report);  // says so
    return EXIT_CHECK_FAILED;
  }
  const std::optional<SettingsStep> step = settings_step(line, utf8, report);
  if (!step) return EXIT_CHECK_FAILED;
  const Settings& s = step->after;
  if (!stored_directories_pass(line, *step, report)) return EXIT_CHECK_FAILED;
  tell_dos_names(s, true, report);
  if (!entry_fits(line, s, report)) return EXIT_CHECK_FAILED;
  // Left open for the change, which then opens them no more.
  LordFilesAhead ahead;
  if (!lord_files_found(s, {LORD_REGISTRY_FILE, LORD_LOG_FILE}, report, &ahead, !line.dry_run())) {
    return EXIT_CHECK_FAILED;
  }
  if (!line.lord_dir && !owners_agree(s, {LORD_REGISTRY_FILE, LORD_LOG_FILE}, report)) {
    return EXIT_CHECK_FAILED;
  }
  const std::string registry = registry_name(s);
  const std::string log = log_name(s);
  const std::string entry = lord_entry(s);
  const bool saves = step->changed && (values_given(line) || !step->stored);

  // The would-be settings decide the entry, so --check and --diff foretell
  // both steps. The change is decided on what LORD's files hold under
  // their exclusive locks, taken at once where the files may be written
  // and no other program holds a lock; otherwise under shared locks first
  // (with the entry there, nothing is then opened for writing), and again
  // under the exclusive ones before anything is written.
  LordChangeRequest request;
  request.lord_dir = s.lord_dir;
  request.first_open = FirstOpen::ChangeWherePossible;
  request.ahead = &ahead;
  request.dry_run = line.dry_run();
  if (saves && request.dry_run && !settings_writable(report)) return EXIT_CHECK_FAILED;
  // All or nothing: the new settings are on the disk under a temporary
  // name before LORD's files change, and take the settings file's place
  // only once they have; a change that fails drops them.
  std::optional<SettingsSave> save;
  if (saves && !request.dry_run) {
    save.emplace(s);
    // Journaled with LORD's files: a kill anywhere leaves both old or both
    // new once the next run has finished the change.
    request.replaced.push_back(save->replaced());
  }
  Backup backup;
  InstallPlan plan;
  LordChange decided;
  Json& out = report.json();
  // What LORD's files hold is told as soon as it is on the disk, and the
  // settings go in place then, so that a failure after it (the journal's
  // removal, a close) still says it and parts nothing.
  auto tell_lord_files = [&] {
    out["entry"] = action_name(plan.action);
    out["announced"] = decided.log.has_value();
    out["removed"] = plan.removed;
    if (!decided.empty()) out["changed"] = true;
  };
  keep_backup(line, registry, request, backup, [&] {
    if (backup.name) out["backup"] = cp437_json(*backup.name);
    // A refused entry changes nothing, the settings included. Settings
    // that cannot be put in place have LORD's files taken back with them
    // (files/file_journal.h): what they hold is told once it stands.
    if (save && plan.action != EntryAction::Refused) {
      try {
        commit_settings(*save, report);
      } catch (...) {
        if (save->in_place()) tell_lord_files();
        throw;
      }
    }
    tell_lord_files();
  });
  LordChangeMade made = change_lord_files(request, [&](const LordFilesSeen& seen) {
    plan = plan_install(seen.registry, entry, line.again);
    decided = LordChange{};
    if (plan.action == EntryAction::Refused) return decided;
    decided.registry = plan.edit;
    if (plan.announce) {
      decided.log =
          append_edit(static_cast<off_t>(seen.log_size), seen.log_tail, lord_announcement());
    }
    return decided;
  });
  if (plan.action == EntryAction::Refused) {
    tell_lord_files();
    out["settings_changed"] = false;
    report.problem("the entry would stand after a Ctrl-Z end mark in " +
                       printable_in_locale(registry) +
                       " that lies before its last 128 bytes, where LORD stops reading; nothing "
                       "written",
                   registry);
    return EXIT_CHECK_FAILED;
  }
  if (!writable(request, made, report)) return EXIT_CHECK_FAILED;
  tell_lord_files();

  Json diff = Json::array();
  if (values_given(line) || !step->stored) tell_settings_step(line, *step, report, diff);
  out["settings_changed"] = saves;
  tell_entry(plan, request.dry_run, registry, log, report);
  tell_backup(backup.name, report);
  if (line.diff) {
    const LordFilesSeen& seen = made.seen;
    tell_diff(registry, seen.registry, 0, made.change.registry, seen.registry_pending, report,
              diff);
    tell_diff(log, seen.log_tail, seen.log_size - seen.log_tail.size(), made.change.log,
              seen.log_pending, report, diff);
    out["diff"] = diff;
  }
  return EXIT_DONE;
}

int uninstall_command(const CommandLine& line, bool utf8, Report& report) {
  const SettingsLock lock;
  Settings s;
  if (line.lord_dir) {
    // install's other values are taken, so that one set of options serves
    // both, and left alone: every entry of this IGM goes, whatever it names.
    CommandLine lord_only;
    lord_only.lord_dir = line.lord_dir;
    if (!put_given_values(lord_only, utf8, s, report)) return EXIT_CHECK_FAILED;
  } else {
    const std::optional<Settings> stored = stored_settings(report);
    if (!stored) return EXIT_CHECK_FAILED;
    s = *stored;
  }
  tell_dos_names(s, false, report);
  LordFilesAhead ahead;
  if (!lord_files_found(s, {LORD_REGISTRY_FILE}, report, &ahead, !line.dry_run())) {
    return EXIT_CHECK_FAILED;
  }
  if (!line.lord_dir && !owners_agree(s, {LORD_REGISTRY_FILE}, report)) return EXIT_CHECK_FAILED;
  const std::string registry = registry_name(s);

  LordChangeRequest request;
  request.lord_dir = s.lord_dir;
  request.uses_log = false;
  request.first_open = FirstOpen::ChangeWherePossible;
  request.ahead = &ahead;
  request.dry_run = line.dry_run();
  Backup backup;
  ByteEdits edits;
  Json& out = report.json();
  // Told as soon as the file holds its new bytes on the disk, so that a
  // failure after it (the journal's removal) still says it.
  keep_backup(line, registry, request, backup, [&] {
    if (!edits.empty()) out["changed"] = true;
    out["removed"] = edits.size();
    if (backup.name) out["backup"] = cp437_json(*backup.name);
  });
  LordChangeMade made = change_lord_files(request, [&](const LordFilesSeen& seen) {
    // Every entry of this IGM, whatever directories it names.
    edits = removal_edits(scan_registry(seen.registry, lord_entry(s)));
    LordChange change;
    if (!edits.empty()) change.registry = rewrite_edit(edits);
    return change;
  });
  if (!writable(request, made, report)) return EXIT_CHECK_FAILED;
  // A change an earlier run left, finished first, has changed files too.
  if (!edits.empty()) out["changed"] = true;
  out["removed"] = edits.size();
  if (edits.empty()) {
    report.line("No entry of this IGM is in " + printable_in_locale(registry) +
                "; nothing to remove.");
  } else {
    report.line(std::string(request.dry_run ? "Would remove " : "Removed ") +
                entries(edits.size()) + " of this IGM from " + printable_in_locale(registry) + ".");
  }
  tell_backup(backup.name, report);
  if (line.diff) {
    Json diff = Json::array();
    tell_diff(registry, made.seen.registry, 0, made.change.registry, made.seen.registry_pending,
              report, diff);
    out["diff"] = diff;
  }
  return EXIT_DONE;
}
