// SPDX-License-Identifier: MIT
#include "rules/shift_copy.h"

std::string shifted_text(TextFile& source, std::uint8_t shift) {
  // The body runs before the end test: the first byte is copied whatever it
  // is (26, read at the physical end, for an empty file, which so becomes
  // one byte), and the copy then runs up to the physical end or the next
  // byte 26.
  std::string out;
  do {
    out.push_back(shift_byte(static_cast<char>(text_read_char(source)), shift));
  } while (!text_at_end(source));
  return out;
}

ShiftCopy::ShiftCopy(std::string_view from, std::string_view to, std::uint8_t shift)
    : name_(to), dir_(to, "create"), file_(DurableFile::ReadBack{}, dir_, dir_.file(), 0600) {
  TextFile source;
  text_bind(source, from);
  text_open_read(source);
  const std::string copied = shifted_text(source, shift);
  text_close(source);
  if (const int e = file_.stage(copied); e != 0) file_fail(e, true, file_.failed_verb(), name_);
}

void ShiftCopy::erase() {
  if (const int e = file_.remove(); e != 0) file_fail(e, true, "erase", name_);
}
