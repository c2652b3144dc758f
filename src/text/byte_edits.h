// SPDX-License-Identifier: MIT
// Changes to a file's bytes as a list of edits, each a range of the old
// bytes and what takes its place: what the entry rules plan, what --diff
// shows, and what a rewrite writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// [from, to) of the old bytes replaced by `put`.
struct ByteEdit {
  std::size_t from = 0;
  std::size_t to = 0;
  std::string put;
};
// In file order, apart from one another (one may end where the next starts).
using ByteEdits = std::vector<ByteEdit>;

std::string apply_edits(std::string_view bytes, const ByteEdits& edits);

// The edits of `bytes` that give what `first`, then `second` (edits of
// first's result), give: each run of touched bytes as one edit.
ByteEdits compose_edits(std::string_view bytes, const ByteEdits& first, const ByteEdits& second);
