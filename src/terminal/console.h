// The text console every screen draws and reads through: an 80x25 colour
// text screen with one cursor, and the PC keyboard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/console_io.h"
#include "terminal/screen_model.h"

// The longest line read_line takes.
inline constexpr int LINE_MAX_LENGTH = 126;

// Binds the console to its keys, display and clock and takes the screen as
// it stands. The parts must outlive the console's use.
void console_start(KeySource& keys, Display& display, Clock& clock);

// Puts the terminal back in its normal modes with the last screen shown.
// Safe to call more than once, and before console_start.
void console_stop();

// Forgets the parts console_start was given, once they are gone.
void console_detach();

void clear_screen();
void set_text_color(std::uint8_t color);
void move_cursor(int col, int row);
void write_text(std::string_view s);
void write_line(std::string_view s);

// One key, without echo. A key with no character gives 0, and the next call
// its scan code.
std::uint8_t read_key();

// A line typed with echo at the cursor, without its line end.
std::string read_line();

void pause(int ms);

// The screen as it stands, for tests.
const ScreenModel& console_screen();
