// SPDX-License-Identifier: MIT
// The option table against everything that names its commands and options:
// the parser, --help, the manual page and the bash completion. Each must
// name every command and option the table holds, give each command the
// options it takes, and name nothing else.
#include "commands/option_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/help_text.h"
#include "support/build_paths.h"
#include "support/command_run.h"
#include "support/temp_dir.h"

namespace {

using Names = std::set<std::string>;

std::string source_file(const std::string& name) {
  std::ifstream in(std::string(kSourceDir) + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The long forms of the options a command takes (Subcommand::None: the
// program's own options and the menus').
Names options_of(Subcommand c) {
  Names out;
  for (const OptionRow& row : option_rows()) {
    const bool own = row.commands == 0 ? c == Subcommand::None : option_applies(row, c);
    if (own) out.insert(long_form(row));
  }
  return out;
}

// Every option-like word in a text, short forms (alone or together, as in
// -qh) given as their long ones; a letter the table lacks stays as "-x", so
// that it shows.
Names option_words(const std::string& text) {
  static const std::regex word(R"((^|[^A-Za-z0-9-])(--?[a-z][a-z-]*))");
  Names out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator();
       ++it) {
    const std::string w = (*it)[2];
    if (w[1] == '-') {
      out.insert(w);
      continue;
    }
    for (const char letter : w.substr(1)) {
      std::string form = std::string("-") + letter;
      for (const OptionRow& row : option_rows()) {
        if (row.letter == letter) form = long_form(row);
      }
      out.insert(form);
    }
  }
  return out;
}

Names every_option() {
  Names out;
  for (const OptionRow& row : option_rows()) out.insert(long_form(row));
  return out;
}

Names every_command() {
  Names out;
  for (const CommandRow& row : command_rows()) out.insert(row.name);
  return out;
}

// The manual page's source as its text reads: dashes without their
// backslashes, font changes gone.
std::string manual_text() {
  std::string page = source_file("docs/orvek-install.1");
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  return std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
}

TEST(OptionTable, TheParserTakesEachOptionWhereTheTableSaysAndNowhereElse) {
  for (const CommandRow& command : command_rows()) {
    for (const OptionRow& row : option_rows()) {
      SCOPED_TRACE(std::string(command.name) + " " + long_form(row));
      const std::string option = long_form(row);
      // A drive's value names its letter too.
      const std::string value = row.list != nullptr ? "C:=/some/value/" : "/some/value/";
      std::vector<std::string_view> args = {command.name, option};
      if (row.value != nullptr) args.emplace_back(value);
      const CommandLine line = parse_command_line(args);
      if (row.commands == 0) continue;  // --help and --version win over the command
      if (!option_applies(row, command.command)) {
        EXPECT_EQ(line.action, CommandLine::Action::UsageError);
        EXPECT_NE(line.error.find("does not apply"), std::string::npos) << line.error;
        continue;
      }
      ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
      EXPECT_EQ(line.command, command.command);
      if (row.list != nullptr) {
        EXPECT_EQ(line.*row.list, std::vector<std::string>{value});
      } else if (row.value != nullptr) {
        EXPECT_EQ(line.*row.slot, value);
      } else {
        EXPECT_TRUE(line.*row.flag);
      }
      if (row.letter != 0) {
        const std::string short_form = std::string("-") + row.letter;
        EXPECT_EQ(parse_command_line({command.name, short_form}).action, line.action);
      }
    }
  }
}

TEST(OptionTable, HelpNamesEveryCommandAndOptionAndNoOther) {
  const std::string help = help_text();
  EXPECT_EQ(option_words(help), every_option());
  for (const CommandRow& command : command_rows()) {
    EXPECT_NE(help.find(std::string("\n  ") + command.name + " "), std::string::npos)
        << command.name << " has no line of its own";
  }
  // The configure line shows each value it takes.
  for (const OptionRow& row : option_rows()) {
    if (row.value == nullptr) continue;
    EXPECT_NE(help.find("[" + long_form(row) + " " + row.value + "]"), std::string::npos)
        << long_form(row);
  }
}

TEST(OptionTable, TheManualPageGivesEachCommandItsOptionsAndNamesNoOther) {
  const std::string page = manual_text();
  EXPECT_EQ(option_words(page), every_option());

  // The synopsis: one form for the program's own options, then one for
  // each command, with the options it takes.
  const auto from = page.find(".SH SYNOPSIS\n");
  const auto to = page.find("\n.SH ", from + 1);
  ASSERT_NE(from, std::string::npos);
  std::istringstream synopsis(page.substr(from, to - from));
  std::map<std::string, Names> forms;  // command (empty for none) -> its options
  std::string line, current = "?";
  while (std::getline(synopsis, line)) {
    if (line.rfind(".B orvek-install", 0) == 0) {
      current = line.size() > 17 ? line.substr(17) : "";
      forms[current];
    } else if (current != "?") {
      const Names words = option_words(line);
      forms[current].insert(words.begin(), words.end());
    }
  }
  ASSERT_EQ(forms.count(""), 1u) << "no form for the program's own options";
  EXPECT_EQ(forms[""], options_of(Subcommand::None));
  for (const CommandRow& command : command_rows()) {
    ASSERT_EQ(forms.count(command.name), 1u) << command.name << " has no form of its own";
    EXPECT_EQ(forms[command.name], options_of(command.command)) << command.name;
  }
  EXPECT_EQ(forms.size(), command_rows().size() + 1) << "a form for a command the table lacks";

  // Each command described under COMMANDS, as the head of an item.
  const std::string commands = page.substr(page.find(".SH COMMANDS\n"));
  for (const CommandRow& command : command_rows()) {
    const std::regex item(std::string(R"(\n\.TP\n(\.BR? )?)") + command.name + R"([ \n])");
    EXPECT_TRUE(std::regex_search(commands, item)) << command.name << " is not described";
  }

  // Each option described, not only listed in the synopsis: named in the
  // head of an item (the line after `.TP`) under OPTIONS or COMMANDS, its
  // own or that of a command it belongs to.
  const auto options_from = page.find(".SH OPTIONS\n");
  ASSERT_NE(options_from, std::string::npos);
  const auto described_to = page.find("\n.SH ", page.find(".SH COMMANDS\n") + 1);
  std::istringstream described(page.substr(options_from, described_to - options_from));
  Names heads;
  for (std::string previous, line; std::getline(described, line); previous = line) {
    if (previous != ".TP") continue;
    const Names words = option_words(line);
    heads.insert(words.begin(), words.end());
  }
  for (const std::string& option : every_option()) {
    EXPECT_EQ(heads.count(option), 1u) << option << " has no description under OPTIONS or COMMANDS";
  }
}

// What the completion offers for a line: `words`, the last of them the
// one being completed.
Names completion(const std::vector<std::string>& words, const std::string& cwd) {
  std::string script = ". '" + std::string(kSourceDir) + "/completion/orvek-install'\n";
  script += "COMP_WORDS=(";
  for (const std::string& w : words) script += " '" + w + "'";
  script += " )\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\n";
  script += "_orvek_install\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  CommandOptions options;
  options.cwd = cwd;
  const CommandResult r = run_as_script("/bin/bash", {"-c", script}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  Names offered;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) offered.insert(line);
  }
  return offered;
}

TEST(OptionTable, TheCompletionOffersEachCommandItsOptionsAndEachValueItsKind) {
  TempDir dir;
  dir.mkdir("lord");
  dir.write("dosbox.conf", "");
  EXPECT_EQ(completion({"orvek-install", ""}, dir.path()), every_command());
  EXPECT_EQ(completion({"orvek-install", "-"}, dir.path()), options_of(Subcommand::None));
  for (const CommandRow& command : command_rows()) {
    SCOPED_TRACE(command.name);
    EXPECT_EQ(completion({"orvek-install", command.name, ""}, dir.path()),
              options_of(command.command));
    for (const OptionRow& row : option_rows()) {
      if (row.value == nullptr || !option_applies(row, command.command)) continue;
      SCOPED_TRACE(long_form(row));
      // A directory is completed with its trailing slash, a file by its
      // name; a name or a drive is not guessed at.
      const std::string kind = row.value;
      const Names dirs = kind == "DIR"    ? Names{"lord/"}
                         : kind == "FILE" ? Names{"dosbox.conf", "lord/"}
                                          : Names{};
      EXPECT_EQ(completion({"orvek-install", command.name, long_form(row), ""}, dir.path()), dirs);
    }
  }
}

}  // namespace
