// What a command prints: its results on standard output (none with
// --quiet), its problems as "orvek-install: ..." on standard error. With
// --json the results are one JSON object on standard output instead,
// printed once the command has ended, also when it failed.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

// Bytes as text that is safe to print and shows what they are: printable
// ASCII as it is, CR as \r, LF as \n, every other byte as \xNN. Stored
// names are code page 437 bytes and may hold anything; none reaches the
// terminal as a control sequence.
std::string visible(std::string_view bytes);

// A stored name (code page 437) as visible() shows bytes, but with the
// bytes above 127 as the locale's characters where it has them: "JöRG"
// in a UTF-8 locale, "J\x94RG" in an ASCII one.
std::string shown_name(std::string_view cp437);
// File text in the JSON: printable ASCII and LF as they are, CR as \r,
// every other byte as \xNN.
std::string visible_text(std::string_view bytes);

// A stored name (code page 437 bytes) as a JSON string: its characters in
// UTF-8, control bytes as \xNN.
Json cp437_string(std::string_view bytes);

class Report {
 public:
  Report(bool quiet, bool json) : quiet_(quiet), json_mode_(json) {}

  // A line of results, ended here.
  void line(std::string_view text);
  // Results that bring their own line ends (a diff).
  void text(std::string_view text);
  // A problem, always printed on standard error; the JSON's "message"
  // gathers them.
  void problem(std::string_view text);
  // Something a script should know that is no failure, on standard error
  // in the same form.
  void note(std::string_view text);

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
