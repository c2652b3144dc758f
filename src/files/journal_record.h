// SPDX-License-Identifier: MIT
// The bytes of a journal (see file_journal.h): the magic line, the number
// of files, for each its device, inode, the offset where its bytes change,
// how the edit is written (1: an append, 0: a rewrite, 2: a rewrite given
// as edits of the bytes before), the length of its bytes before and those
// bytes, then either the length of its bytes after and those bytes, or
// the number of its edits and for each the range of the bytes before it
// replaces and what it puts there. After the files' records come the files
// the change replaces whole (a file of another directory, the settings):
// their number, and for each the length and bytes of its host path, of the
// temporary name it is staged under in its directory, and of the bytes it
// is to hold; a journal of the form before ("ORVEK JOURNAL 2") has none,
// and is read all the same. Last comes an FNV-1a check sum of everything
// before it. Numbers are 64-bit, least significant byte first. A journal
// cut short or changed anywhere does not decode.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_edit.h"

// A file replaced whole as part of a change: put in place by the durable
// write (durable_file.h) once the edits are made, and again by a run that
// finishes the change.
struct ReplacedFile {
  std::string path;       // its host path, from the root
  std::string temporary;  // the name it is staged under, in its directory
  // What it is to hold; none: whatever the staged copy holds, which is
  // renamed into place where it is still there (a backup's copy).
  std::string bytes;
};

// What a journal holds.
struct JournalRecords {
  std::vector<FileEdit> edits;
  std::vector<ReplacedFile> replaced;
};

// The edits' files are named by their dev and ino; fd and name are not
// kept. The bytes come as pieces to be written one after the other: the
// edits' own bytes where they stand, the rest held in *held.
std::vector<std::string_view> encode_journal(const std::vector<const FileEdit*>& edits,
                                             const std::vector<ReplacedFile>& replaced,
                                             std::deque<std::string>* held);
std::optional<JournalRecords> decode_journal(std::string_view bytes);
