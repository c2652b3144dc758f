// SPDX-License-Identifier: MIT
// What --diff shows of a change to a file: each part it touches, as a few
// lines, never the whole file. The lines a change takes away are marked
// "- ", the ones it puts in "+ ", and one kept line on either side "  ";
// each part is headed by the byte it starts at, so that none needs the
// line numbers of a large file. Edits whose kept lines meet are one part
// (two entries side by side, both taken out), so that no part keeps a
// line another takes away. It is not shaped like a patch: `patch`
// refuses it rather than apply half of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/report.h"
#include "text/byte_edits.h"

struct FileChange {
  std::string name;          // the file, as the program names it
  std::string_view bytes;    // the file's bytes the edits are made on (all, or its tail)
  std::uint64_t offset = 0;  // where those bytes start in the file
  ByteEdits edits;           // positions within `bytes`
};

// The plain form: "=== NAME" then "@ byte N" and the lines of each part.
// Empty when there is no edit.
std::string change_text(const FileChange& change);

// The JSON form: {"file", "before", "after", "parts"}: the touched parts of
// the file before and after the change, one after the other ("...\n"
// between them), and each part on its own with the byte it starts at
// ({"byte", "before", "after"}).
Json change_json(const FileChange& change);
