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
// How many bytes apply_edits gives.
std::size_t edited_size(std::string_view bytes, const ByteEdits& edits);

// The edits made in the room of `bytes` itself, for as long as this
// lives: its first result().size() bytes are then what apply_edits gives,
// and `bytes` is put back as it was when it ends (however it ends), with
// no new room for the whole. Only for edits that put no more bytes than
// they take (fits): entries taken out of a registry of a million lines.
class EditsInPlace {
 public:
  static bool fits(const ByteEdits& edits);

  EditsInPlace(std::string& bytes, const ByteEdits& edits);
  ~EditsInPlace();
  EditsInPlace(const EditsInPlace&) = delete;
  EditsInPlace& operator=(const EditsInPlace&) = delete;

  std::string_view result() const { return {bytes_.data(), size_}; }

 private:
  std::string& bytes_;
  const ByteEdits& edits_;
  std::vector<std::string> taken_;     // each edit's old bytes
  std::vector<std::size_t> moved_to_;  // where the kept bytes after each edit went
  std::size_t size_ = 0;
};

// The edits of `bytes` that give what `first`, then `second` (edits of
// first's result), give: each run of touched bytes as one edit.
ByteEdits compose_edits(std::string_view bytes, const ByteEdits& first, const ByteEdits& second);
