// SPDX-License-Identifier: MIT
#include "text/locale_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "support/latin1_locale.h"

namespace {

// Runs with LC_CTYPE set to `locale`, then puts the test's own back.
class InLocale {
 public:
  explicit InLocale(const char* locale) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, locale) != nullptr;
  }
  ~InLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

TEST(LocaleCharset, StoredNamesShowInTheLocalesCharacters) {
  struct Case {
    const char* locale;
    std::string stored;
    std::string shown;
  } cases[] = {
      // Upper-casing left the o-umlaut as typed: only a to z change.
      {"C.UTF-8", "J\x94RG", "J\xC3\xB6RG"},
      {"C.UTF-8", "l\x94rd/\xB3", "l\xC3\xB6rd/\xE2\x94\x82"},
      // Control bytes never reach the terminal as they are, whatever the
      // locale; 0x9B is a cent sign in code page 437, not a C1 control.
      {"C.UTF-8", "a\x1b]0;x\x07\x9b", "a\\x1B]0;x\\x07\xC2\xA2"},
      {"C", "J\x94RG\x1b", "J\\x94RG\\x1B"},
  };
  for (const Case& c : cases) {
    const InLocale in(c.locale);
    ASSERT_TRUE(in.ok()) << c.locale;
    EXPECT_EQ(printable_in_locale(c.stored), c.shown) << c.locale;
  }
}

// File names on this host are UTF-8 whatever the locale says; an 8-bit
// locale's own spelling comes first, where it has every character.
TEST(LocaleCharset, HostSpellingsAreUtf8AndFirstTheLocalesOwnWhereItIsAnother) {
  struct Case {
    const char* locale;
    std::string stored;
    std::vector<std::string> spellings;
  } cases[] = {
      {"C.UTF-8", "l\x94rd/", {"l\xC3\xB6rd/"}},
      {"C", "l\x94rd/", {"l\xC3\xB6rd/"}},
      {"C", "JORG", {"JORG"}},
      {"en_US.ISO-8859-1", "J\x99RG", {"J\xD6RG", "J\xC3\x96RG"}},
      {"en_US.ISO-8859-1", "JORG", {"JORG"}},
      // Latin-1 has no light shade: UTF-8 alone.
      {"en_US.ISO-8859-1", "J\x99RG\xB0", {"J\xC3\x96RG\xE2\x96\x91"}},
  };
  const bool latin1 = make_latin1_locale();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + testing::PrintToString(c.stored));
    const InLocale in(c.locale);
    if (!in.ok()) {
      ASSERT_FALSE(latin1) << "the locale was made";
      continue;
    }
    EXPECT_EQ(cp437_host_spellings(c.stored), c.spellings);
  }
}

}  // namespace
