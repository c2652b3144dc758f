#include "commands/report.h"

#include <unistd.h>

#include <cstdio>

#include "process/write_all.h"
#include "text/cp437.h"
#include "text/locale_charset.h"
#include "text/printable_text.h"

namespace {

// Line ends shown by their names (`lf_as_is`: LF kept as it is), the rest
// as `show` shows it.
std::string shown(std::string_view bytes, bool lf_as_is,
                  std::string (*show)(std::string_view) = printable_text) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') continue;
    out += show(bytes.substr(from, i - from));
    if (i < bytes.size()) {
      out += bytes[i] == '\r' ? "\\r" : lf_as_is ? "\n" : "\\n";
    }
    from = i + 1;
  }
  return out;
}

}  // namespace

std::string visible(std::string_view bytes) {
  return shown(bytes, false);
}

std::string shown_name(std::string_view cp437) {
  return shown(cp437, false, cp437_shown);
}

std::string visible_text(std::string_view bytes) {
  return shown(bytes, true);
}

Json cp437_string(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      append_utf8(out, cp437_to_unicode(b));
    }
  }
  return out;
}

void Report::out(std::string_view bytes) {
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

void Report::problem(std::string_view text) {
  write_all(STDERR_FILENO, "orvek-install: " + std::string(text) + "\n");
  if (!message_.empty()) message_ += "; ";
  message_ += text;
  json_["failed"] = true;
  json_["message"] = cp437_string(message_);
}

void Report::note(std::string_view text) {
  write_all(STDERR_FILENO, "orvek-install: " + std::string(text) + "\n");
}

void Report::finish() {
  if (!json_mode_) return;
  // Any bytes that are not UTF-8 are replaced rather than refused: one
  // object always goes out.
  out(json_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}
