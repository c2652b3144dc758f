// SPDX-License-Identifier: MIT
#include "terminal/key_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks the scan codes that function keys give under each modifier, then how a terminal's
// capability strings become a key table. The table is built through look_up, which is handed only
// a capability name and so reads its map from the shared description pointer. Each table test must
// therefore point description at its own map before the build, and clears it afterwards so that no
// pointer to a dead local map remains.
TEST(FunctionKeys, NumberedAsThePcNumbersThem) {
  EXPECT_EQ(function_key_scan(1, KeyModifier::Plain), 59);
  EXPECT_EQ(function_key_scan(10, KeyModifier::Plain), 68);
  EXPECT_EQ(function_key_scan(11, KeyModifier::Plain), 133);
  EXPECT_EQ(function_key_scan(12, KeyModifier::Shift), 136);
  EXPECT_EQ(function_key_scan(1, KeyModifier::Ctrl), 94);
  EXPECT_EQ(function_key_scan(12, KeyModifier::Ctrl), 138);
  EXPECT_EQ(function_key_scan(10, KeyModifier::Alt), 113);
  EXPECT_EQ(function_key_scan(11, KeyModifier::Alt), 139);
}

// A made-up terminal description: each capability sends a sequence of its
// own, so that the key it became shows which name was read as which key.
std::map<std::string, std::string>* description = nullptr;

// An absent capability gives null, while one stored as "" gives a pointer to an empty string. The
// pointer leads into the map's own string, so the map must stay unchanged while it is in use.
const char* look_up(const char* cap) {
  const auto it = description->find(cap);
  return it == description->end() ? nullptr : it->second.c_str();
}

// A sequence missing from the table yields a default Key rather than a failure of its own.
Key key_of(const KeyTable& t, const std::string& sequence) {
  for (const auto& [seq, key] : t.entries) {
    if (seq == sequence) return key;
  }
  return Key{};
}

TEST(TerminfoNames, EachCapabilityIsReadAsItsKey) {
  struct Named {
    const char* cap;
    Key key;
  };
  // Past kf12 the number carries the modifier in blocks of twelve: kf24 is Shift-F12 (136), kf25
  // Ctrl-F1 (94) and kf36 Ctrl-F12 (138), the codes function_key_scan gives above.
  const std::vector<Named> names = {
      {"kcuu1", scan_key(72)},  {"kcub1", scan_key(75)},  {"kLFT", scan_key(75)},
      {"kLFT5", scan_key(115)}, {"kUP5", scan_key(141)},  {"kDN3", scan_key(160)},
      {"khome", scan_key(71)},  {"kHOM5", scan_key(119)}, {"knp", scan_key(81)},
      {"kPRV3", scan_key(153)}, {"kdch1", scan_key(83)},  {"kDC5", scan_key(147)},
      {"kb2", scan_key(76)},    {"kcbt", scan_key(15)},   {"kent", char_key(13)},
      {"kf1", scan_key(59)},    {"kf10", scan_key(68)},   {"kf12", scan_key(134)},
      {"kf13", scan_key(84)},   {"kf24", scan_key(136)},  {"kf25", scan_key(94)},
      {"kf36", scan_key(138)},  {"kf49", scan_key(104)},  {"kf60", scan_key(140)},
  };
  std::map<std::string, std::string> caps;
  for (const Named& n : names) caps[n.cap] = std::string("\x1b[") + n.cap;
  description = &caps;
  const KeyTable t = key_table_from_terminfo(look_up);
  description = nullptr;
  // The loop below looks up only the listed sequences; the size shows that nothing was added
  // beside them.
  EXPECT_EQ(t.entries.size(), names.size());
  for (const Named& n : names) EXPECT_EQ(key_of(t, std::string("\x1b[") + n.cap), n.key) << n.cap;
}

TEST(TerminfoNames, TheFirstDescriptionOfASequenceWinsAndOnlyEscapeSequencesCount) {
  // Four capabilities leave one entry: two share a sequence, one sends a lone control byte and one
  // is empty.
  std::map<std::string, std::string> caps = {
      {"kcuu1", "\x1bOA"}, {"kUP", "\x1bOA"}, {"kcud1", "\x0e"}, {"kf1", ""}};
  description = &caps;
  const KeyTable t = key_table_from_terminfo(look_up);
  description = nullptr;
  ASSERT_EQ(t.entries.size(), 1u);
  EXPECT_EQ(key_of(t, "\x1bOA"), scan_key(72));
}

}  // namespace
