// SPDX-License-Identifier: MIT
// The end of a DOS text file: byte 26 (Ctrl-Z). Text appended to a file
// replaces a Ctrl-Z that lies within the file's last 128 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint8_t END_OF_TEXT = 26;
// How far from its end a file's Ctrl-Z is looked for when appending.
inline constexpr std::size_t APPEND_WINDOW = 128;

// Where the window of a file of `size` bytes begins.
constexpr std::size_t append_window_start(std::size_t size) {
  return size > APPEND_WINDOW ? size - APPEND_WINDOW : 0;
}

// Where, within `tail` (the file's bytes from append_window_start on), an
// append cuts the file: at the first Ctrl-Z, or npos when there is none.
constexpr std::size_t append_cut_in_tail(std::string_view tail) {
  return tail.find(static_cast<char>(END_OF_TEXT));
}

// Where text appended after `bytes` (a file's last bytes, or all of them)
// begins among them: at the first Ctrl-Z of their last 128 bytes, or at
// their end.
constexpr std::size_t append_point(std::string_view bytes) {
  const std::size_t start = append_window_start(bytes.size());
  const std::size_t cut = append_cut_in_tail(bytes.substr(start));
  return cut == std::string_view::npos ? bytes.size() : start + cut;
}

// Whether a file whose last byte is `byte` ends its last line: with CR,
// where a DOS reader ends a line (a following LF is optional to it), or
// with LF, as a file of Unix lines does.
constexpr bool ends_a_line(char byte) {
  return byte == '\r' || byte == '\n';
}

// What an append puts at its point, for every file and every caller alike:
// `lines`, after CR LF when the byte before the point (`bytes` are the
// file's bytes up to it, or its last ones) is not a line end, so that a
// last line left without its end is not joined to the first new one.
inline std::string appended_bytes(std::string_view bytes, std::string_view lines) {
  std::string out;
  if (!bytes.empty() && !ends_a_line(bytes.back())) out = "\r\n";
  out.append(lines);
  return out;
}
