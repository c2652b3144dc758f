// SPDX-License-Identifier: MIT
#include "commands/report.h"

#include <unistd.h>

#include "process/problem_line.h"
#include "process/write_all.h"
#include "text/cp437.h"
#include "text/locale_charset.h"
#include "text/printable_text.h"

// Sends a command's results to standard output as text or as one JSON object, and its problems to
// standard error while gathering them for the JSON. Writes to standard output pass through out,
// and finish comes last because it prints the object as it then stands. Stored names enter the
// JSON byte by byte, with 0 to 31 and 127 escaped.
Json cp437_json(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      append_hex_escape(out, b);
    } else {
      append_utf8(out, cp437_to_unicode(b));
    }
  }
  return out;
}

void Report::out(std::string_view bytes) {
  // After one failed write nothing more is tried, so written() stays false.
  if (!written_) return;
  written_ = write_all(STDOUT_FILENO, bytes);
}

void Report::line(std::string_view text) {
  this->text(std::string(text) + "\n");
}

void Report::text(std::string_view text) {
  if (quiet_ || json_mode_) return;
  out(text);
}

void Report::problem(std::string_view text, std::string_view file) {
  tell_problem(text);
  if (!message_.empty()) message_ += "; ";
  message_ += text;
  json_["failed"] = true;
  json_["message"] = cp437_json(message_);
  // A null left by start_result gives way; a file already named stays.
  if (!file.empty() && !json_["file"].is_string()) json_["file"] = cp437_json(file);
}

void Report::note(std::string_view text) {
  tell_problem(text);
}

void Report::warn(std::string_view text) {
  note(printable_in_locale(text));
  Json& warnings = json_["warnings"];
  if (!warnings.is_array()) warnings = Json::array();
  warnings.push_back(cp437_json(text));
}

void Report::finish() {
  if (!json_mode_) return;
  // Any bytes that are not UTF-8 are replaced rather than refused: one
  // object always goes out.
  out(json_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}
