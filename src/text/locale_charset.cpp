// SPDX-License-Identifier: MIT
#include "text/locale_charset.h"

#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "text/cp437.h"
#include "text/printable_text.h"

namespace {

bool codeset_is(const char* name) {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, name) == 0;
}

// Appends the locale's encoding of the character code page 437 shows for
// byte `b` (above 127); false, with nothing appended, where it has none.
bool append_in_locale(std::string& out, unsigned char b) {
  char encoded[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(encoded, static_cast<wchar_t>(cp437_to_unicode(b)), &state);
  if (n == static_cast<std::size_t>(-1)) return false;
  out.append(encoded, n);
  return true;
}

}  // namespace

bool locale_is_utf8() {
  return codeset_is("UTF-8");
}

bool locale_is_ascii() {
  return codeset_is("ANSI_X3.4-1968");
}

std::vector<std::string> cp437_host_spellings(std::string_view bytes) {
  std::string utf8;
  std::string own;
  bool own_has_all = !locale_is_utf8() && !locale_is_ascii();
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      utf8.push_back(c);
      own.push_back(c);
      continue;
    }
    append_utf8(utf8, cp437_to_unicode(b));
    own_has_all = own_has_all && append_in_locale(own, b);
  }
  if (utf8.size() == bytes.size()) return {utf8};  // plain ASCII
  if (own_has_all && own != utf8) return {own, utf8};
  return {utf8};
}

std::string printable_in_locale(std::string_view cp437, LineEnds ends) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && append_in_locale(out, b)) continue;
    append_printable(out, b, ends);
  }
  return out;
}
