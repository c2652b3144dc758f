// What a command prints: its results on standard output (none with
// --quiet), its problems as "orvek-install: ..." on standard error.
#pragma once

#include <string>
#include <string_view>

// Bytes as text that is safe to print and shows what they are: printable
// ASCII as it is, CR as \r, LF as \n, every other byte as \xNN. Stored
// names are code page 437 bytes and may hold anything; none reaches the
// terminal as a control sequence.
std::string visible(std::string_view bytes);

// A stored name (code page 437) as visible() shows bytes, but with the
// bytes above 127 as the locale's characters where it has them: "JöRG"
// in a UTF-8 locale, "J\x94RG" in an ASCII one.
std::string shown_name(std::string_view cp437);

class Report {
 public:
  explicit Report(bool quiet) : quiet_(quiet) {}

  // A line of results, ended here.
  void line(std::string_view text);
  // Results that bring their own line ends (a diff).
  void text(std::string_view text);
  // A problem, always printed.
  void problem(std::string_view text);

  // False once results could not be written (a closed pipe, a full disk).
  bool written() const { return written_; }

 private:
  bool quiet_;
  bool written_ = true;
};
