// SPDX-License-Identifier: MIT
// What a command prints: its results on standard output (none with
// --quiet), its problems as "orvek-install: ..." on standard error. With
// --json the results are one JSON object on standard output instead,
// printed once the command has ended, also when it failed.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "text/locale_charset.h"
#include "text/printable_text.h"

using Json = nlohmann::ordered_json;

// The version of the results' form, as every JSON object says it in its
// "schema" key (docs/orvek-install.schema.json): raised whenever a key
// changes its meaning or goes.
inline constexpr int RESULT_SCHEMA = 1;

// A stored name (code page 437 bytes) as a JSON string: its characters in
// UTF-8, control bytes as \xNN (see text/printable_text.h). Names shown
// in a line of text are text/locale_charset.h's printable_in_locale, a
// file's bytes text/printable_text.h's printable_ascii.
Json cp437_json(std::string_view cp437);

class Report {
 public:
  Report(bool quiet, bool json) : quiet_(quiet), json_mode_(json) {}

  // A line of results, ended here.
  void line(std::string_view text);
  // Results that bring their own line ends (a diff).
  void text(std::string_view text);
  // A problem, always printed on standard error; the JSON's "message"
  // gathers them, and its "file" holds the first file a problem is about
  // (`file`, as stored: code page 437 bytes).
  void problem(std::string_view text, std::string_view file = {});
  // Something a script should know that is no failure, on standard error
  // in the same form.
  void note(std::string_view text);
  // Something that will not work as the sysop may think, or went
  // otherwise than a script would assume (the command ended by a signal,
  // appends made without their journal). `text` is in code page 437, as
  // stored names are: a note that the JSON's "warnings" also lists.
  void warn(std::string_view text);

  bool json_mode() const { return json_mode_; }
  // The JSON object the command fills in.
  Json& json() { return json_; }
  // Prints the JSON object, with --json: once, at the end.
  void finish();

  // False once results could not be written (a closed pipe, a full disk).
  bool written() const { return written_; }
  // True once a problem was told.
  bool had_problem() const { return !message_.empty(); }

 private:
  void out(std::string_view bytes);

  bool quiet_;
  bool json_mode_;
  bool written_ = true;
  std::string message_;
  Json json_ = Json::object();
};
