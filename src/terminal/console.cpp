// SPDX-License-Identifier: MIT
#include "terminal/console.h"

#include <algorithm>
#include <array>

#include "process/cleanup.h"
#include "process/program_exit.h"

namespace {

struct ConsoleState {
  KeySource* keys = nullptr;
  Display* display = nullptr;
  Clock* clock = nullptr;
  ScreenModel screen;
  bool stopped = false;
  // A key without a character leaves its scan code here for the next read.
  int pending_scan = -1;
  // The line editor's buffer outlives each read_line: what earlier lines
  // left in it can be typed again with Ctrl-F and Ctrl-D.
  std::array<std::uint8_t, LINE_BUFFER_LENGTH + 1> line{};
  int line_high_water = 0;
};

ConsoleState& state() {
  static ConsoleState s;
  return s;
}

[[noreturn]] void end_by_break() {
  ConsoleState& c = state();
  c.keys->discard_pending();
  c.pending_scan = -1;
  model_write(c.screen, "^C\r\n");
  end_program_by_break();
}

[[noreturn]] void end_by_signal(int signal) {
  end_program_by_signal(signal);
}

// Ctrl-Break and the host's signals take effect at every write and read.
void check_break() {
  int signal = 0;
  if (state().keys->poll_break(&signal)) end_by_break();
  if (signal != 0) end_by_signal(signal);
}

// Waits for a key that is a character or a scan code, keeping the display
// current while it waits.
Key next_key() {
  ConsoleState& c = state();
  check_break();
  c.display->present(c.screen);
  for (;;) {
    Key k = c.keys->wait_key();
    switch (k.kind) {
      case KeyKind::Char:
      case KeyKind::Scan:
        return k;
      case KeyKind::Break:
        end_by_break();
      case KeyKind::Signal:
        end_by_signal(k.value);
      case KeyKind::Resize:
        c.display->resize(c.screen);
        break;
      case KeyKind::Redraw:
        c.display->redraw(c.screen);
        break;
      case KeyKind::Answer:  // the key reader's own business
      case KeyKind::None:
        break;
    }
  }
}

void echo(std::string_view s) {
  model_write(state().screen, s);
}

}  // namespace

void console_start(KeySource& keys, Display& display, Clock& clock) {
  ConsoleState& c = state();
  c.keys = &keys;
  c.display = &display;
  c.clock = &clock;
  c.screen = ScreenModel();
  c.stopped = false;
  c.pending_scan = -1;
  c.line.fill(0);
  c.line_high_water = 0;
  // However the program ends, the terminal is put back first.
  cleanup_register(console_stop);
}

void console_stop() {
  ConsoleState& c = state();
  if (c.display == nullptr || c.stopped) return;
  c.stopped = true;
  c.display->restore(c.screen);
}

void console_detach() {
  ConsoleState& c = state();
  c.keys = nullptr;
  c.display = nullptr;
  c.clock = nullptr;
}

// A clear is no write: a pending break is taken at the next write or key
// read, so that "^C" stands at the top left of the cleared screen in the
// colour set after the clear.
void clear_screen() {
  model_clear(state().screen);
}

void set_text_color(std::uint8_t color) {
  model_set_color(state().screen, color);
}

void move_cursor(int col, int row) {
  model_move(state().screen, col, row);
}

void write_text(std::string_view s) {
  check_break();
  model_write(state().screen, s);
}

void write_line(std::string_view s) {
  write_text(s);
  model_write(state().screen, "\r\n");
}

std::uint8_t read_key() {
  ConsoleState& c = state();
  if (c.pending_scan >= 0) {
    std::uint8_t code = static_cast<std::uint8_t>(c.pending_scan);
    c.pending_scan = -1;
    return code;
  }
  Key k = next_key();
  if (k.kind == KeyKind::Scan) {
    c.pending_scan = k.value;
    return 0;
  }
  return k.value;
}

std::string read_line(std::size_t max_length) {
  ConsoleState& c = state();
  const int most = static_cast<int>(std::min(max_length, LINE_BUFFER_LENGTH));
  int length = 0;
  auto retype_one = [&] {
    if (length >= c.line_high_water || length >= most || c.line[length] == ctrl::ENTER) {
      return false;
    }
    echo(std::string_view(reinterpret_cast<const char*>(&c.line[length]), 1));
    ++length;
    return true;
  };
  auto rub_out = [&] {
    if (length == 0) return;
    --length;
    echo("\b \b");
  };
  for (;;) {
    Key k = next_key();
    if (k.kind != KeyKind::Char) continue;  // cursor and function keys do nothing here
    const std::uint8_t b = k.value;
    if (b >= 32) {
      if (length < most) {
        c.line[length++] = b;
        if (length > c.line_high_water) c.line_high_water = length;
        echo(std::string_view(reinterpret_cast<const char*>(&b), 1));
      }
      continue;
    }
    switch (b) {
      case ctrl::BACKSPACE:
      case ctrl::CTRL_S:
        rub_out();
        break;
      case ctrl::ESC:
      case ctrl::CTRL_A:
        while (length > 0) rub_out();
        break;
      case ctrl::CTRL_F:
        while (retype_one()) {
        }
        break;
      case ctrl::CTRL_D:
        retype_one();
        break;
      case ctrl::ENTER: {
        c.line[length] = ctrl::ENTER;
        if (length + 1 > c.line_high_water) c.line_high_water = length + 1;
        echo("\r\n");
        return std::string(reinterpret_cast<const char*>(c.line.data()), length);
      }
      default:
        break;  // other control bytes, Ctrl-Z among them, are ignored
    }
  }
}

void pause(int ms) {
  ConsoleState& c = state();
  check_break();
  c.display->present(c.screen);
  const std::uint64_t deadline = c.clock->now_ms() + static_cast<std::uint64_t>(ms < 0 ? 0 : ms);
  for (;;) {
    Key k = c.clock->sleep_until(deadline);
    if (k.kind == KeyKind::Signal) end_by_signal(k.value);
    if (k.kind == KeyKind::Resize) {
      c.display->resize(c.screen);
      continue;
    }
    if (k.kind == KeyKind::None) return;
  }
}

const ScreenModel& console_screen() {
  return state().screen;
}
