// SPDX-License-Identifier: MIT
// The bytes of a journal (see file_journal.h): the magic line, the number
// of files, for each its device, inode, the offset where its bytes change,
// how the edit is written (1: an append, 0: a rewrite, 2: a rewrite given
// as edits of the bytes before), the length of its bytes before and those
// bytes, then either the length of its bytes after and those bytes, or
// the number of its edits and for each the range of the bytes before it
// replaces and what it puts there; then an FNV-1a check sum of everything
// before it. A journal of the first form, with no word for how the edit is
// written and its bytes after given whole, holds rewrites only. Numbers are 64-bit, least
// significant byte first. A journal cut short or changed anywhere does not
// decode.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_edit.h"

// The edits' files are named by their dev and ino; fd and name are not
// kept. The bytes come as pieces to be written one after the other: the
// edits' own bytes where they stand, the rest held in *held.
std::vector<std::string_view> encode_journal(const std::vector<const FileEdit*>& edits,
                                             std::deque<std::string>* held);
std::optional<std::vector<FileEdit>> decode_journal(std::string_view bytes);
