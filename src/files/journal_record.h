// The bytes of a journal (see file_journal.h): the magic line, the number
// of files, for each its device, inode, the offset where its bytes change,
// how the edit is written (1: an append, 0: a rewrite), the lengths of its
// bytes before and after and those bytes, then an FNV-1a check sum of
// everything before it. A journal of the first form, with no word for how
// the edit is written, holds rewrites only. Numbers are 64-bit, least
// significant byte first. A journal cut short or changed anywhere does not
// decode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_edit.h"

// The edits' files are named by their dev and ino; fd and name are not kept.
std::string encode_journal(const std::vector<FileEdit>& edits);
std::optional<std::vector<FileEdit>> decode_journal(std::string_view bytes);
