// SPDX-License-Identifier: MIT
// The command line. With no arguments the program runs its screens; the
// commands do the same work without a terminal, for scripts. Options are
// read as GNU programs read them (getopt_long): before or after the
// command, long ones also as --name=value and shortened while they stay
// unambiguous, short ones together (-qh), all of them ended by "--".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Subcommand { None, Configure, Install, Uninstall, Status };

struct CommandLine {
  enum class Action { Screens, Help, Version, Run, UsageError };
  Action action = Action::Screens;
  Subcommand command = Subcommand::None;
  std::string command_word;  // the command as typed, known or not (empty: none given)
  // configure and install: a value left out keeps the stored one;
  // uninstall: the LORD directory, when no settings say it
  std::optional<std::string> lord_dir;
  std::optional<std::string> module_dir;
  std::optional<std::string> sysop;
  std::optional<std::string> bbs;
  // Every command and the menus: DOS drives mapped to host directories,
  // "X:=DIR" each, and a DOSBox configuration whose mounts map more.
  std::vector<std::string> drives;
  std::optional<std::string> dosbox_conf;
  bool check = false;    // change nothing, say what would change
  bool diff = false;     // as check, showing the change
  bool again = false;    // install: append even when the entry is there
  bool backup = false;   // install, uninstall: keep 3RDPARTY.DAT's old bytes beside it
  bool json = false;     // the results as one JSON object
  bool quiet = false;    // nothing on standard output
  bool help = false;     // --help was given: it wins over everything else
  bool version = false;  // --version was given: it wins over all but --help
  std::string error;     // what is wrong with a command line that is a usage error

  // Nothing is to be written: --check, or --diff.
  bool dry_run() const { return check || diff; }
};

CommandLine parse_command_line(const std::vector<std::string_view>& args);
CommandLine parse_command_line(int argc, char** argv);
