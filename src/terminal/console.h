// SPDX-License-Identifier: MIT
// The text console every screen draws and reads through: an 80x25 colour
// text screen with one cursor, and the PC keyboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/console_io.h"
#include "terminal/screen_model.h"

// The most characters read_line can hold: a text's length.
inline constexpr std::size_t LINE_BUFFER_LENGTH = 255;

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

// A line typed with echo at the cursor, without its line end, of at most
// `max_length` characters (LINE_BUFFER_LENGTH at most): the caller's rule.
std::string read_line(std::size_t max_length);

void pause(int ms);

// The screen as it stands, for tests.
const ScreenModel& console_screen();
