// SPDX-License-Identifier: MIT
#include "commands/board_files.h"

#include <pwd.h>
#include <unistd.h>

#include "commands/drive_options.h"
#include "files/dos_path.h"
#include "files/drive_map.h"
#include "files/file_exists.h"
#include "files/file_journal.h"
#include "files/text_file.h"
#include "rules/lord_files.h"
#include "rules/settings_fields.h"

// Checks made ahead of a command's changes: on failure they report the reason and return false or
// nothing, so that the caller can stop before it writes. stored_settings yields the settings whose
// lord_dir is joined directly to bare file names, so that directory must already end in its
// separator. tell_dos_names stops nothing and only warns.
std::optional<Settings> stored_settings(Report& report) {
  if (!settings_stored()) {
    report.problem(
        std::string(SETTINGS_FILE) +
            " not found here: run 'orvek-install configure' in the IGM's directory first",
        SETTINGS_FILE);
    return std::nullopt;
  }
  return read_settings();
}

// Goes through the whole list even after a failure, so that one run reports every file that is
// missing or unreadable. With a null `ahead` the files are only tested; otherwise the registry and
// the log are opened into it, and the rest are still only tested.
bool lord_files_found(const Settings& s, const std::vector<const char*>& files, Report& report,
                      LordFilesAhead* ahead, bool for_change) {
  // An unmapped drive would spoil every file alike, so it is told once, before the loop.
  if (const std::string unmapped = unmapped_drive_problem(s.lord_dir); !unmapped.empty()) {
    report.problem("the LORD directory '" + printable_in_locale(s.lord_dir) + "': " + unmapped);
    return false;
  }
  bool found = true;
  for (const char* file : files) {
    const std::string name = s.lord_dir + file;
    TextFile* kept = ahead == nullptr                               ? nullptr
                     : std::string_view(file) == LORD_REGISTRY_FILE ? &ahead->registry
                     : std::string_view(file) == LORD_LOG_FILE      ? &ahead->log
                                                                    : nullptr;
    const FileAnswer a =
        kept != nullptr ? file_open_ahead(name, for_change, *kept) : file_readable(name);
    if (a.ok()) continue;
    if (a.missing()) {
      report.problem(
          not_found_in(file, "the LORD directory '" + printable_in_locale(s.lord_dir) + "'"), name);
    } else {
      report.problem("cannot read " + printable_in_locale(name) + ": " + a.reason, name);
    }
    found = false;
  }
  return found;
}

namespace {

// A user as messages name one: "bbs (uid 1000)", or "uid 1000".
std::string user_named(uid_t uid) {
  // A uid with no account gives null here and is then named by its number alone.
  const passwd* pw = ::getpwuid(uid);
  const std::string id = "uid " + std::to_string(uid);
  return pw != nullptr && pw->pw_name != nullptr ? std::string(pw->pw_name) + " (" + id + ")" : id;
}

}  // namespace

// Keeps root from changing LORD's files on the word of another user's settings. It applies only
// when the effective user is root and the stored settings belong to someone else, and it stops at
// the first file whose owner, or whose directory's owner, is neither root nor that user.
bool owners_agree(const Settings& s, const std::vector<const char*>& files, Report& report) {
  if (::geteuid() != 0 || !settings_stored()) return true;
  uid_t settings_owner = 0;
  uid_t unused = 0;
  if (!file_owners(SETTINGS_FILE, &settings_owner, &unused).ok() || settings_owner == 0) {
    return true;  // an unreadable settings file fails when it is read
  }
  // With settings owned by uid 1000, owners 0 and 1000 pass, while 1001 makes the check fail.
  const auto trusted = [settings_owner](uid_t u) { return u == 0 || u == settings_owner; };
  for (const char* file : files) {
    const std::string name = s.lord_dir + file;
    uid_t owner = 0;
    uid_t dir_owner = 0;
    if (!file_owners(name, &owner, &dir_owner).ok()) continue;  // said by lord_files_found
    if (trusted(owner) && trusted(dir_owner)) continue;
    // When both owners are foreign the message names the file; the directory is named only if the
    // file itself passed.
    const bool of_file = !trusted(owner);
    report.problem("run as root with the settings of " + user_named(settings_owner) + " in " +
                       SETTINGS_FILE + ", " +
                       (of_file ? printable_in_locale(name)
                                : "the directory of " + printable_in_locale(name)) +
                       " belongs to " + user_named(of_file ? owner : dir_owner) +
                       ": root changes LORD's files for those settings only where they are "
                       "root's or " +
                       user_named(settings_owner) +
                       "'s (give --lord-dir to change them all the same); nothing written",
                   name);
    return false;
  }
  return true;
}

// `unjournaled` is set to true but never cleared, so the caller must start it at false; one flag
// can then gather the answer over several files.
bool lord_file_writable(const std::string& name, LordWrite how, bool only_appends, Report& report,
                        bool* unjournaled) {
  // The first failure the change would meet: the file opened, then its
  // journal made beside it (or, for appends where no name may be made,
  // none).
  if (const FileAnswer a = file_writable(name); !a.ok()) {
    report.problem(std::string(how == LordWrite::Append ? "cannot append to " : "cannot rewrite ") +
                       printable_in_locale(name) + ": " + a.reason,
                   name);
    return false;
  }
  // A journal that cannot be made is fatal unless goes_ahead_unjournaled accepts the cause, given
  // whether the change only appends.
  if (const FileAnswer a = directory_writable(name);
      !a.ok() && !goes_ahead_unjournaled(a.cause, only_appends)) {
    report.problem(
        "cannot write the change's journal beside " + printable_in_locale(name) + ": " + a.reason,
        name);
    return false;
  } else if (!a.ok()) {
    *unjournaled = true;
  }
  return true;
}

bool settings_writable(Report& report) {
  const FileAnswer a = directory_writable(SETTINGS_FILE);
  if (a.ok()) return true;
  report.problem(std::string("cannot save the settings in ") + SETTINGS_FILE + ": " + a.reason,
                 SETTINGS_FILE);
  return false;
}

// Does nothing while no drive is mapped. Each name that non_dos_names returns gets its own
// warning, so two such names in one path give two warnings.
void tell_dos_names(const Settings& s, bool module_dir_too, Report& report) {
  if (drive_map().empty()) return;
  auto tell = [&report](const std::string& dir) {
    for (const std::string& name : non_dos_names(dir)) {
      report.warn("'" + name + "' in '" + dir +
                  "' is no DOS 8.3 name: LORD, under DOS, cannot open the path written");
    }
  };
  tell(s.lord_dir);
  if (module_dir_too) tell(s.module_dir);
}
