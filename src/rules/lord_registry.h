// The IGM's entry among the bytes of LORD's 3RDPARTY.DAT: found, counted and
// taken out by exact bytes, so that no line another program wrote is ever
// mistaken for it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where `entry` (whole lines, ended by CR LF) starts a line of `bytes`;
// copies do not overlap.
std::vector<std::size_t> entry_positions(std::string_view bytes, std::string_view entry);

// `bytes` with every copy of `entry` taken out and every other byte kept,
// a Ctrl-Z end mark included.
std::string without_entry(std::string_view bytes, std::string_view entry);

// The bytes a file holds once `text` is appended as the file layer appends:
// a Ctrl-Z within the last 128 bytes is overwritten, the file cut at the
// first one there.
std::string after_append(std::string_view bytes, std::string_view text);
