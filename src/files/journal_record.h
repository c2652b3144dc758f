// The bytes of a journal (see file_journal.h): the magic line, the number
// of files, for each its device, inode, the offset where its bytes change,
// the lengths of its bytes before and after and those bytes, then an
// FNV-1a check sum of everything before it. Numbers are 64-bit, least
// significant byte first. A journal cut short or changed anywhere does not
// decode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JournalRecord {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::uint64_t at = 0;
  std::string before;
  std::string after;
};

std::string encode_journal(const std::vector<JournalRecord>& records);
std::optional<std::vector<JournalRecord>> decode_journal(std::string_view bytes);
