// SPDX-License-Identifier: MIT
// Bytes from a terminal, through the key decoder, into the console's line
// editor and key reader. Whatever arrives, the cursor stays on the 80x25
// screen, a typed line holds at most 126 printable bytes, and the decoder
// hands the console only characters, scan codes and breaks, beside the
// terminal's answers when they were asked for.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "process/program_exit.h"
#include "rules/typed_text.h"
#include "terminal/console.h"
#include "terminal/key_decoder.h"

namespace {

void check_cursor() {
  const ScreenModel& m = console_screen();
  if (m.col < 1 || m.col > SCREEN_COLS || m.row < 1 || m.row > SCREEN_ROWS) {
    broken("cursor off the screen");
  }
}

struct KeysRanOut {};

// Hands the decoded keys over one at a time, checking the screen each time
// the program waits.
class DecodedKeys : public KeySource {
 public:
  std::deque<Key> keys;

  Key wait_key() override {
    check_cursor();
    if (keys.empty()) throw KeysRanOut{};
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  bool poll_break(int* signal) override {
    *signal = 0;
    return !keys.empty() && keys.front().kind == KeyKind::Break;
  }
  void discard_pending() override {
    // A break seen ahead of the keys is used up; the keys after it are
    // typed after the program would have ended and drive the next start.
    if (!keys.empty() && keys.front().kind == KeyKind::Break) keys.pop_front();
  }
};

class CheckingDisplay : public Display {
 public:
  void present(const ScreenModel&) override { check_cursor(); }
  void resize(const ScreenModel&) override { check_cursor(); }
  void restore(const ScreenModel&) override {}
};

class StillClock : public Clock {
 public:
  std::uint64_t now_ms() override { return now; }
  Key sleep_until(std::uint64_t deadline) override {
    if (deadline > now) now = deadline;
    return Key{};
  }
  std::uint64_t now = 0;
};

// Sequences an xterm-like terminal describes in terminfo, matched before
// the usual forms the decoder always knows.
KeyTable fuzz_key_table() {
  KeyTable t;
  t.add("\x1bOA", scan_key(scan::UP));
  t.add("\x1bOB", scan_key(scan::DOWN));
  t.add("\x1bOP", scan_key(scan::F1));
  t.add("\x1b[2~", scan_key(scan::INSERT));
  t.add("\x1b[3~", scan_key(scan::DELETE));
  t.add("\x1b[6~", scan_key(scan::PAGE_DOWN));
  t.add("\x1b[19~", scan_key(scan::F8));
  t.add("\x1bOM", char_key(13));
  return t;
}

void check_line(const std::string& line) {
  if (line.size() > TYPED_TEXT_MAX_LENGTH) broken("typed line too long");
  for (unsigned char b : line) {
    if (b < 32) broken("control byte in a typed line");
  }
}

// What the screens do with keys and lines: read them, and write the lines
// back (as the directory warnings do), so that long text wraps and scrolls.
void drive(std::uint8_t plan) {
  for (unsigned step = 0;; ++step) {
    const unsigned choice = (plan >> (step % 8)) & 1u;
    if (choice == 0) {
      const std::string line = read_line(TYPED_TEXT_MAX_LENGTH);
      check_line(line);
      check_cursor();
      if (plan & 0x80) write_line("3RDParty.DAT not found in " + line);
    } else {
      (void)read_key();
    }
    check_cursor();
    if (step % 16 == 15) move_cursor(1 + step % 80, 1 + step % 25);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::uint8_t flags = in.ConsumeIntegral<std::uint8_t>();
  const std::uint8_t plan = in.ConsumeIntegral<std::uint8_t>();

  KeyDecoder decoder(fuzz_key_table(), (flags & 1) != 0);
  if (flags & 4) decoder.expect_answers(0);
  DecodedKeys keys;
  std::vector<Key> out;
  // Each chunk arrives at once, some time after the one before: within the
  // wait for a key's next byte or past it.
  std::uint64_t now = 0;
  while (in.remaining_bytes() > 0) {
    now += in.ConsumeIntegralInRange<std::uint64_t>(0, 2 * KEY_BYTE_WAIT_MS);
    const std::string chunk = in.ConsumeRandomLengthString(64);
    for (unsigned char b : chunk) decoder.feed(b, now, out);
  }
  // Past a key's wait and the answers' time, nothing is left waiting.
  decoder.expire(now + ANSWER_WAIT_MS, out);
  if (decoder.pending()) broken("decoder still waiting after every wait ran out");
  for (const Key& k : out) {
    // An answer, asked for or not, is the key reader's, never the console's.
    if (k.kind == KeyKind::Answer) continue;
    if (k.kind != KeyKind::Char && k.kind != KeyKind::Scan && k.kind != KeyKind::Break) {
      broken("decoder made a key the keyboard cannot send");
    }
    keys.keys.push_back(k);
  }

  CheckingDisplay display;
  StillClock clock;
  // A break ends the program; what was typed after it drives a new start.
  for (;;) {
    console_start(keys, display, clock);
    if (flags & 2) {
      move_cursor(80, 25);  // begin where the next byte scrolls the screen
    }
    try {
      drive(plan);
    } catch (const KeysRanOut&) {
      break;
    } catch (const ProgramExit& end) {
      if (end.status != 255) broken("ended with a status other than Ctrl-Break's");
      check_cursor();
    }
  }
  console_stop();
  console_detach();
  return 0;
}
