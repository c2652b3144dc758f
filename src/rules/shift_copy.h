// SPDX-License-Identifier: MIT
// A file copied through the scrambler's shift (scrambler.h): the copies
// the settings file is saved and read through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/checked_directory.h"
#include "files/durable_file.h"
#include "files/text_file.h"
#include "rules/scrambler.h"

// The text of `source` (a file open for reading, from where it stands) with
// every byte moved by `shift`. The copy runs up to the end of the text: the
// first byte is always copied (an empty file gives one byte, 26 shifted),
// and a later byte 26 ends it.
std::string shifted_text(TextFile& source, std::uint8_t shift);

// A copy of the text of `from` (a DOS name) with every byte moved by
// `shift`, as shifted_text says, made by the durable write as a fresh file
// `to` in its directory (a file a killed run left there removed first):
// on the disk once made, and removed again when it goes or the program
// ends, unless erased first. The copy is made mode 0600: unscrambled, it
// is for the eyes of the user running the program only.
class ShiftCopy {
 public:
  ShiftCopy(std::string_view from, std::string_view to, std::uint8_t shift);
  ShiftCopy(const ShiftCopy&) = delete;
  ShiftCopy& operator=(const ShiftCopy&) = delete;
  // The copy's DOS name, as given.
  const std::string& name() const { return name_; }
  // Removes it now; a failure ends the program with its runtime error.
  void erase();

 private:
  std::string name_;
  CheckedDirectory dir_;
  DurableFile file_;
};
