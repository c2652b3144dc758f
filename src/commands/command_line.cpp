// SPDX-License-Identifier: MIT
#include "commands/command_line.h"

#include <getopt.h>

#include <algorithm>

#include "commands/drive_options.h"
#include "commands/option_table.h"

namespace {

// getopt_long's value for an option: its letter, or a number past every
// character for one with none.
constexpr int kFirstLongOnly = 256;

int option_value(std::size_t index) {
  const OptionRow& row = option_rows()[index];
  return row.letter != 0 ? row.letter : kFirstLongOnly + static_cast<int>(index);
}

const OptionRow* row_of_value(int value) {
  const auto rows = option_rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (option_value(i) == value) return &rows[i];
  }
  return nullptr;
}

// The table as getopt_long takes it, ended by a row of zeros.
std::vector<option> long_options() {
  std::vector<option> out;
  const auto rows = option_rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out.push_back({rows[i].name, rows[i].value != nullptr ? required_argument : no_argument,
                   nullptr, option_value(i)});
  }
  out.push_back({nullptr, 0, nullptr, 0});
  return out;
}

// "-" hands every operand over in its place (the command may stand before
// or after its options); ":" tells a missing value apart from an unknown
// option. The messages are this program's own.
std::string short_options() {
  std::string out = "-:";
  for (const OptionRow& row : option_rows()) {
    if (row.letter == 0) continue;
    out += row.letter;
    if (row.value != nullptr) out += ':';
  }
  return out;
}

// The long options a word shortens ("--b" for --bbs and --backup).
std::vector<const OptionRow*> shortened_by(std::string_view word) {
  std::vector<const OptionRow*> out;
  if (word.substr(0, 2) != "--") return out;
  std::string_view name = word.substr(2);
  name = name.substr(0, name.find('='));
  if (name.empty()) return out;
  for (const OptionRow& row : option_rows()) {
    if (std::string_view(row.name).substr(0, name.size()) == name) out.push_back(&row);
  }
  return out;
}

bool ambiguous(std::string_view word) {
  return shortened_by(word).size() > 1;
}

// " '--bbs' '--backup'", as getopt_long lists them.
std::string possibilities(std::string_view word) {
  std::string out;
  for (const OptionRow* row : shortened_by(word)) out += " '" + long_form(*row) + "'";
  return out;
}

struct Parser {
  CommandLine out;
  // The options of a command are checked once the whole line is read,
  // since they may stand before it.
  std::vector<const OptionRow*> given;

  // The first problem is the one reported; parsing goes on so that a
  // --help or --version later on the line still wins.
  void problem(std::string text) {
    if (out.error.empty()) out.error = std::move(text);
  }

  void operand(std::string_view arg) {
    if (out.command != Subcommand::None || !out.command_word.empty()) {
      problem("extra operand '" + std::string(arg) + "'");
      return;
    }
    out.command_word = arg;
    if (const CommandRow* row = find_command(arg)) {
      out.command = row->command;
    } else {
      problem("unknown command '" + std::string(arg) + "'");
    }
  }

  void take(const OptionRow& row, const char* value) {
    if (row.list != nullptr) {
      (out.*row.list).emplace_back(value);
    } else if (row.slot != nullptr) {
      out.*row.slot = std::string(value);
    } else {
      out.*row.flag = true;
    }
    given.push_back(&row);
  }

  // What getopt_long found wrong with the word it was reading.
  void refuse(int result, const char* word) {
    const OptionRow* row = row_of_value(optopt);
    if (result == ':' && row != nullptr) {
      problem("option '" + long_form(*row) + "' requires an argument");
    } else if (optopt == 0 && ambiguous(word)) {
      problem("option '" + std::string(word) +
              "' is ambiguous; possibilities:" + possibilities(word));
    } else if (optopt == 0) {
      problem("unrecognized option '" + std::string(word) + "'");
    } else if (row != nullptr) {
      // A known option that failed is one given a value it does not take.
      problem("option '" + long_form(*row) + "' doesn't allow an argument");
    } else {
      problem("invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'");
    }
  }

  void parse(int argc, char** argv) {
    const std::vector<option> longs = long_options();
    const std::string shorts = short_options();
    optind = 0;  // a fresh scan, whatever an earlier one left
    opterr = 0;
    for (;;) {
      const int result = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
      if (result == -1) break;
      if (result == 1) {
        operand(optarg);
      } else if (result == '?' || result == ':') {
        refuse(result, argv[optind - 1]);
      } else if (const OptionRow* row = row_of_value(result)) {
        take(*row, optarg);
      }
    }
    for (int i = optind; i < argc; ++i) operand(argv[i]);  // after "--"
  }

  CommandLine finish() {
    if (out.help || out.version) {
      out.error.clear();
      out.action = out.help ? CommandLine::Action::Help : CommandLine::Action::Version;
      return out;
    }
    // The menus take the drive map, and no other option.
    const bool menus_alone =
        out.command == Subcommand::None && out.command_word.empty() && !given.empty() &&
        std::all_of(given.begin(), given.end(),
                    [](const OptionRow* row) { return option_applies(*row, Subcommand::None); });
    if (out.command == Subcommand::None && !menus_alone) {
      problem("missing command: " + command_names(EVERY_COMMAND, "or"));
    }
    check_drives();
    for (const OptionRow* row : given) {
      if (!option_applies(*row, out.command)) {
        problem("option '" + long_form(*row) + "' does not apply to '" + command_name(out.command) +
                "'");
      }
    }
    out.action = !out.error.empty() ? CommandLine::Action::UsageError
                 : menus_alone      ? CommandLine::Action::Screens
                                    : CommandLine::Action::Run;
    return out;
  }

  // Each --drive is X:=DIR, and no letter is given twice.
  void check_drives() {
    std::string letters;
    for (const std::string& value : out.drives) {
      std::string why;
      const std::optional<DriveOption> d = drive_option(value, &why);
      if (!d) {
        problem("option '--drive': " + why);
      } else if (letters.find(d->letter) != std::string::npos) {
        problem(std::string("option '--drive': drive ") + d->letter + ": given twice");
      } else {
        letters += d->letter;
      }
    }
  }
};

}  // namespace

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
  if (args.empty()) return CommandLine{};  // the screens
  // getopt_long reads a C argument vector: the program's name first, then
  // the words, each a string of its own.
  std::vector<std::string> words{"orvek-install"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  Parser p;
  p.parse(static_cast<int>(words.size()), argv.data());
  return p.finish();
}

CommandLine parse_command_line(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_command_line(args);
}
