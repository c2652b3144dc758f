// SPDX-License-Identifier: MIT
#include "commands/run_command.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/configure.h"
#include "commands/drive_options.h"
#include "commands/help_text.h"
#include "commands/install.h"
#include "commands/option_table.h"
#include "commands/report.h"
#include "commands/status.h"
#include "files/directory_handle.h"
#include "files/dos_error.h"
#include "files/dos_path.h"
#include "process/exit_status.h"
#include "process/program_exit.h"
#include "process/runtime_error.h"
#include "process/signals.h"
#include "process/write_all.h"
#include "rules/lord_change.h"
#include "rules/pending_change.h"
#include "rules/settings_lock.h"
#include "rules/typed_text.h"
#include "version.h"

namespace {

// --help and --version. A text that could not be written (a closed pipe, a
// full disk) is a failure, as for any Unix tool.
int print_text(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

}  // namespace

int run_command_into(const CommandLine& line, bool utf8, Report& report) {
  // Each directory the command works in is walked once, and every name in
  // it reached beneath the handle then opened.
  const DirectoriesHeld directories;
  // Every DOS name of the run is found through the drive map it asks for
  // (none without --drive or --dosbox-conf).
  std::string problem;
  if (!use_drive_map(line, &problem)) {
    report.problem(problem);
    return EXIT_CHECK_FAILED;
  }
  Json& drives = report.json()["drives"];
  for (const Drive& d : drive_map().drives) drives[std::string(1, d.letter) + ":"] = d.dir;
  // A change a killed run of this directory left half made is finished
  // (a dry run: foreseen) before the settings are read, so that the
  // settings and LORD's files are read as that change leaves them.
  // Every command holds the directory's lock, taken once for both steps:
  // no other installer comes between them.
  std::optional<SettingsLock> lock;
  if (line.command != Subcommand::None) {
    lock.emplace();
    finish_change_left_here(line.dry_run());
  }
  switch (line.command) {
    case Subcommand::Configure:
      return configure_command(line, utf8, report);
    case Subcommand::Install:
      return install_command(line, utf8, report);
    case Subcommand::Uninstall:
      return uninstall_command(line, utf8, report);
    case Subcommand::Status:
      return status_command(line, report);
    case Subcommand::None:
      break;
  }
  return EXIT_USAGE;
}

std::vector<std::string_view> command_result_keys(Subcommand c) {
  switch (c) {
    case Subcommand::Configure:
      return {std::begin(CONFIGURE_KEYS), std::end(CONFIGURE_KEYS)};
    case Subcommand::Install:
      return {std::begin(INSTALL_KEYS), std::end(INSTALL_KEYS)};
    case Subcommand::Uninstall:
      return {std::begin(UNINSTALL_KEYS), std::end(UNINSTALL_KEYS)};
    case Subcommand::Status: {
      const auto keys = status_json_keys();
      return {keys.begin(), keys.end()};
    }
    case Subcommand::None:
      break;
  }
  return {};
}

namespace {

// A command's status for the runtime error it ended with: a lock another
// program kept has its own.
int status_of_runtime_error(int dos_error) {
  return dos_error == ERROR_LOCK_VIOLATION ? EXIT_LOCK_HELD : EXIT_FILE_FAILED;
}

// A command ended before it was done: "failed" (its keys stay null where
// they were not yet known).
void mark_failed(Report& report) {
  report.json()["failed"] = true;
}

// The one Report of the command running, for what the rules tell as they
// work.
Report* running = nullptr;

// A change a killed run left half made in LORD's files, finished by this
// one (or, by a dry run, found to be finished by the real one): files
// changed, whatever the command goes on to do.
void tell_earlier_change_finished(const std::string& lord_dir, bool dry_run) {
  if (running == nullptr) return;
  running->note(std::string(dry_run ? "would finish" : "finished") +
                " the change to LORD's files in '" + printable_in_locale(lord_dir) +
                "' that an earlier run left half made");
  running->json()["recovered"] = true;
  running->json()["changed"] = true;
}

void tell_failure(const ProgramExit& end, Report& report) {
  Json& j = report.json();
  mark_failed(report);
  j["message"] = cp437_json(runtime_error_text(end));
  j["dos_error"] = end.status;
  j["file"] = cp437_json(end.file);
}

// A signal that asks the command to end (SIGINT, SIGTERM, SIGHUP ...):
// what became of the change is told, then the program dies by it.
[[noreturn]] void end_by_signal(int sig, bool finished, Report& report) {
  const char* abbrev = sigabbrev_np(sig);
  const std::string name = abbrev != nullptr ? std::string("SIG") + abbrev : std::to_string(sig);
  Json& j = report.json();
  // Not done as asked, whatever became of the change under way.
  mark_failed(report);
  j["signal"] = name;
  j["finished"] = finished;
  j["taken_back"] = !finished;
  const std::string said = "Ended by " + name +
                           (finished ? ": the change under way was finished."
                                     : ": the change under way was taken back; "
                                       "nothing of it stays.");
  report.line(said);
  report.warn(said);
  report.finish();
  finish_program(ProgramExit{exit_status_of_signal(sig), sig});
  std::_Exit(exit_status_of_signal(sig));  // not reached: finish_program dies by the signal
}

// The signal that came while the command worked and did not end it, or 0.
int signal_pending() {
  if (const int sig = signals_ending(); sig != 0) return sig;
  return signals_take_interrupt() ? SIGINT : 0;
}

// The command a command line asks for, run as the program runs it: its
// result started, a runtime error or a signal that ends it caught and told,
// the result written out; its exit status.
int run_command_and_report(const CommandLine& line) {
  // Standard output holds the results: a failed file operation is told on
  // standard error, and ends the command with a status of its own.
  set_runtime_error_report(RuntimeErrorReport::OneErrorLine);
  // Signals cut a wait for a lock short; a change to LORD's files under
  // way is taken back (or, once both files hold it, finished) before the
  // end; the shell sees the signal. One ignored by whoever started the
  // command stays ignored. A closed standard output is a failed write, not
  // a silent end.
  signals_install(true);
  Report report(line.quiet, line.json);
  start_result(line, report);
  running = &report;
  on_earlier_change_finished(tell_earlier_change_finished);
  int status = EXIT_DONE;
  std::optional<ProgramExit> end;
  try {
    // Values are read in the locale's character set, as typed keys are.
    status = run_command_into(line, locale_is_utf8(), report);
  } catch (const ProgramExit& e) {
    end = e;
  }
  on_earlier_change_finished(nullptr);
  running = nullptr;
  // Ctrl-C in the middle of the work is the signal SIGINT for a command.
  const int sig = !end                             ? signal_pending()
                  : end->signal != 0               ? end->signal
                  : end->status == EXIT_CTRL_BREAK ? SIGINT
                                                   : 0;
  if (sig != 0 && !(end && end->runtime_error)) end_by_signal(sig, !end, report);
  if (end) {
    tell_failure(*end, report);
    report.finish();
    finish_program(*end);
    status = status_of_runtime_error(end->status);
  } else {
    report.finish();
  }
  if (!report.written()) {
    report.problem("cannot write the results to standard output");
    status = EXIT_FILE_FAILED;
  }
  return status;
}

}  // namespace

void start_result(const CommandLine& line, Report& report) {
  Json& j = report.json();
  // The word as typed, also when it names no command.
  j["command"] = !line.command_word.empty() ? Json(line.command_word) : Json(nullptr);
  j["schema"] = RESULT_SCHEMA;
  j["version"] = ORVEK_VERSION;
  j["changed"] = false;
  j["check"] = line.dry_run();
  j["failed"] = false;
  j["recovered"] = false;
  // The DOS drives of the drive map, by letter ({} without one).
  j["drives"] = Json::object();
  j["warnings"] = Json::array();
  for (const char* key : {"message", "dos_error", "file", "signal", "finished", "taken_back"}) {
    j[key] = nullptr;
  }
  // Every key of the command, null until it is known.
  for (const std::string_view key : command_result_keys(line.command)) {
    j[std::string(key)] = nullptr;
  }
}

int run_command_line(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::Help:
      return print_text(help_text());
    case CommandLine::Action::Version:
      if (line.json) {
        Report report(false, true);
        start_result(line, report);
        report.finish();
        return report.written() ? 0 : 1;
      }
      return print_text(version_text());
    case CommandLine::Action::UsageError:
      write_all(STDERR_FILENO, usage_error_text(printable_ascii(line.error, LineEnds::Named)));
      if (line.json) {
        Report report(false, true);
        start_result(line, report);
        report.json()["failed"] = true;
        report.json()["message"] = printable_ascii(line.error, LineEnds::Named);
        report.finish();
      }
      return EXIT_USAGE;
    case CommandLine::Action::Run:
      return run_command_and_report(line);
    case CommandLine::Action::Screens:
      break;
  }
  return EXIT_USAGE;  // the screens are main's to run
}
