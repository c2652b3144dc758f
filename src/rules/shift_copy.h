// SPDX-License-Identifier: MIT
// A file copied through the scrambler's shift (scrambler.h): the copies
// the settings file is saved and read through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/text_file.h"
#include "rules/scrambler.h"

// The text of `source` (a file open for reading, from where it stands) with
// every byte moved by `shift`. The copy runs up to the end of the text: the
// first byte is always copied (an empty file gives one byte, 26 shifted),
// and a later byte 26 ends it.
std::string shifted_text(TextFile& source, std::uint8_t shift);

// Copies `from` into a fresh file `to`, as shifted_text says. The copy is on
// the disk when this returns. The copy is made mode 0600: unscrambled, it is
// for the eyes of the user running the program only.
void shift_copy(std::string_view from, std::string_view to, std::uint8_t shift);
