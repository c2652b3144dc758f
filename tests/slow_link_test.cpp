// SPDX-License-Identifier: MIT
// Keys over a slow link (a serial line, a relay passing on a byte at a
// time): every key of each terminal's key table, fed a byte every 30 ms,
// and every 90 ms with ESCDELAY=150, is that key; and the main menu's
// Right arrow and F2, so fed, are the keys they are and leave the settings
// as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screens/main_menu.h"
#include "support/key_print.h"
#include "support/link_keys.h"
#include "support/screen_texts.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"
#include "support/test_name.h"
#include "terminal/console.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal.h"

// Last: term.h's capability macros (clear_screen among them) would rename
// the console's functions above.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

struct Link {
  const char* what;
  std::uint64_t gap_ms;  // between one byte and the next
  const char* escdelay;  // ESCDELAY, or null for unset
};

constexpr Link kLinks[] = {
    {"30 ms a byte", 30, nullptr},
    {"90 ms a byte with ESCDELAY 150", 90, "150"},
};

KeyTable table_of(const char* term) {
  int err = 0;
  EXPECT_EQ(setupterm(const_cast<char*>(term), STDOUT_FILENO, &err), OK) << term;
  KeyTable t = terminfo_key_table();
  del_curterm(cur_term);
  return t;
}

KeyDecoder decoder_for(const KeyTable& table, const Link& link) {
  return KeyDecoder(table, true, 3, false, key_byte_wait_ms(link.escdelay));
}

std::vector<Key> fed_byte_by_byte(const std::string& bytes, const KeyTable& table,
                                  const Link& link) {
  KeyDecoder d = decoder_for(table, link);
  std::vector<Key> out;
  std::uint64_t at = 1000;
  for (unsigned char b : bytes) {
    d.feed(b, at, out);
    at += link.gap_ms;
  }
  d.expire(at + static_cast<std::uint64_t>(key_byte_wait_ms(link.escdelay)), out);
  return out;
}

struct TableCase {
  const char* term;
  Link link;
};

void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.term << ", " << c.link.what;
}

class EveryKeyOfTheTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(EveryKeyOfTheTable, FedAByteAtATimeIsThatKey) {
  const TableCase& c = GetParam();
  const KeyTable table = table_of(c.term);
  ASSERT_FALSE(table.entries.empty()) << c.term;
  for (const auto& [sequence, key] : table.entries) {
    EXPECT_EQ(fed_byte_by_byte(sequence, table, c.link), std::vector<Key>{key})
        << c.term << " " << sequence.substr(1);
    // The usual forms the decoder knows without a description, as xterm
    // sends them, hold the same way.
    if (std::string(c.term) == "xterm-256color" && sequence != "\x1bOu") {
      EXPECT_EQ(fed_byte_by_byte(sequence, KeyTable{}, c.link), std::vector<Key>{key})
          << "usual form " << sequence.substr(1);
    }
  }
  // UTF-8 characters too: a two- and a three-byte one.
  EXPECT_EQ(fed_byte_by_byte("\xc3\xa9", table, c.link), std::vector<Key>{char_key(0x82)});
  EXPECT_EQ(fed_byte_by_byte("\xe2\x96\x91", table, c.link), std::vector<Key>{char_key(0xB0)});
}

std::vector<TableCase> table_cases() {
  std::vector<TableCase> cases;
  for (const char* term :
       {"xterm-256color", "tmux-256color", "rxvt-unicode-256color", "screen", "linux", "vt100"}) {
    for (const Link& link : kLinks) cases.push_back({term, link});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Terminals, EveryKeyOfTheTable, ::testing::ValuesIn(table_cases()),
                         [](const auto& info) {
                           return test_name(std::string(info.param.term) + " " +
                                            info.param.link.what);
                         });

class MenuOverASlowLink : public ::testing::TestWithParam<Link> {};

// Right arrow is "M" and F2 "<" on the menu: both only draw it again. Taken
// apart, Right arrow would be "C" and empty the settings, F2 "Q" and ask
// whether to quit.
TEST_P(MenuOverASlowLink, RightArrowAndF2LeaveTheSettingsAsTheyWere) {
  const Link& link = GetParam();
  TempDir dir;
  const std::string stored = "\x01\x02stored settings\r\n";
  dir.write("ORVEK.DAT", stored);
  const std::string typed = "\x1b[C\x1bOQ";
  LinkKeys keys(LinkKeys::byte_by_byte(typed, 0, link.gap_ms),
                decoder_for(table_of("xterm-256color"), link));
  RecordingDisplay display;
  VirtualClock clock;
  console_start(keys, display, clock);
  bool script_ended = false;
  try {
    main_menu();
  } catch (const ScriptEnded&) {
    script_ended = true;
  }
  EXPECT_TRUE(script_ended) << "the menu went on waiting for keys";
  char buffer[SCREEN_COLS];
  EXPECT_EQ(std::string(model_row_text(console_screen(), 6, buffer)).substr(0, 8), kMainQuit);
  EXPECT_EQ(std::string(model_row_text(console_screen(), 10, buffer)),
            std::string(SCREEN_COLS, ' '))
      << "no quit question";
  console_stop();
  console_detach();
  EXPECT_EQ(dir.read("ORVEK.DAT"), stored);
}

INSTANTIATE_TEST_SUITE_P(Links, MenuOverASlowLink, ::testing::ValuesIn(kLinks), NameFromWhat{});

}  // namespace
