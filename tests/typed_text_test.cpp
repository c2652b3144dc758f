// SPDX-License-Identifier: MIT
// Command-line values taken as the configuration screen takes typed text.
#include "rules/typed_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>

#include "support/latin1_locale.h"

namespace {

// Passes command-line values through typed_text and checks either the code page 437 bytes it gives
// or the reason it refuses them. Each row holds a value, how it is to be decoded and the expected
// outcome, and the suite makes one test of each row. A row may also name an LC_CTYPE locale, which
// the test sets for its own run and puts back afterwards.
struct TypedCase {
  const char* name;
  std::string value;
  // True decodes the value as UTF-8 even in the C locale; false leaves it to LC_CTYPE.
  bool utf8;
  std::optional<std::string> bytes;  // nothing: refused
  // Stays empty in the rows that are accepted.
  const char* problem = "";
  const char* locale = nullptr;  // LC_CTYPE, where not the test's own (C)
};

// Named by its description, in test names and messages alike.
void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << c.name;
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class TypedText : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedText, BytesOrTheReasonForRefusing) {
  const TypedCase& c = GetParam();
  // Copied into a string because a later setlocale call may overwrite what the returned pointer
  // refers to.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  // A failed setlocale changes nothing, so the skip may return before the restoring call at the
  // end.
  if (c.locale != nullptr &&
      (!make_latin1_locale() || std::setlocale(LC_CTYPE, c.locale) == nullptr)) {
    GTEST_SKIP() << "no " << c.locale << " locale";
  }
  std::string problem;
  EXPECT_EQ(typed_text(c.value, c.utf8, &problem), c.bytes);
  EXPECT_EQ(problem, c.problem);
  std::setlocale(LC_CTYPE, saved.c_str());
}

// The same bytes can pass or fail by decoding: "Jo \xe9mile" is text in the Latin-1 locale but
// malformed as UTF-8. Row names become test names, so they must be unique and keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedText,
    ::testing::Values(
        TypedCase{"Ascii", "C:\\LORD\\ Jo", true, "C:\\LORD\\ Jo"},
        TypedCase{"Empty", "", true, ""},
        TypedCase{"Utf8LettersBecomeCodePage437", "Jo \xc3\xa9mile \xe2\x96\x91", true,
                  "Jo \x82mile \xb0"},
        TypedCase{"Latin1LocaleOneByteACharacter", "Jo \xe9mile", false, "Jo \x82mile", "",
                  LATIN1_LOCALE},
        // The C locale has no o umlaut, however it came (here as UTF-8).
        TypedCase{"AsciiLocaleNoCharacterAbove127", "/srv/J\xc3\x96RG/", false, std::nullopt,
                  "not text in this locale's character set (ASCII only)"},
        TypedCase{"NotUtf8", "Jo \xe9mile", true, std::nullopt,
                  "not text in this locale's character set"},
        TypedCase{"CutUtf8", "Jo \xc3", true, std::nullopt,
                  "not text in this locale's character set"},
        TypedCase{"OverlongUtf8", "\xc0\xaf", true, std::nullopt,
                  "not text in this locale's character set"},
        TypedCase{"LineEndWouldAddALine", "JO\r\nEVIL", true, std::nullopt,
                  "holds a control character"},
        TypedCase{"CtrlZ", "JO\x1a", true, std::nullopt, "holds a control character"},
        TypedCase{"Tab", "JO\tX", false, std::nullopt, "holds a control character"},
        TypedCase{"MissingFromCodePage437", "\xe2\x82\xac", true, std::nullopt,
                  "holds a character that code page 437 lacks"},
        TypedCase{"AsLongAsATypedLine", std::string(126, 'x'), true, std::string(126, 'x')},
        TypedCase{"LongerThanATypedLine", std::string(127, 'x'), true, std::nullopt,
                  "longer than 126 characters"},
        // The limit counts characters as typed, not the bytes of UTF-8.
        TypedCase{"LengthInCharacters", repeated("\xc3\xa9", 126), true, std::string(126, '\x82')},
        TypedCase{"LengthInCharactersOver", repeated("\xc3\xa9", 127), true, std::nullopt,
                  "longer than 126 characters"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return info.param.name; });

}  // namespace
