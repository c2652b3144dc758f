// SPDX-License-Identifier: MIT
#include "text/byte_edits.h"

#include <algorithm>
#include <cstring>

namespace {

// How much longer the bytes grow by an edit.
long growth(const ByteEdit& e) {
  return static_cast<long>(e.put.size()) - static_cast<long>(e.to - e.from);
}

// Where a position of the edited bytes comes from in the old ones: exact
// in kept bytes; within (or beside) an edit's new bytes, the start of its
// range for a range's start (`low`) and its end otherwise, so that a range
// mapped back takes in every edit it touches.
std::size_t old_position(const ByteEdits& edits, std::size_t at, bool low) {
  long delta = 0;
  for (const ByteEdit& e : edits) {
    const std::size_t put_start = static_cast<std::size_t>(static_cast<long>(e.from) + delta);
    if (at < put_start) break;
    if (at <= put_start + e.put.size()) return low ? e.from : e.to;
    delta += growth(e);
  }
  return static_cast<std::size_t>(static_cast<long>(at) - delta);
}

// Where a kept position of the old bytes stands once `edits` are made:
// past the edits that end before it, and, for the end of a range
// (`end`), past those that end at it.
std::size_t new_position(const ByteEdits& edits, std::size_t at, bool end) {
  long delta = 0;
  for (const ByteEdit& e : edits) {
    if (end ? e.to > at : e.to >= at) break;
    delta += growth(e);
  }
  return static_cast<std::size_t>(static_cast<long>(at) + delta);
}

}  // namespace

std::size_t edited_size(std::string_view bytes, const ByteEdits& edits) {
  long size = static_cast<long>(bytes.size());
  for (const ByteEdit& e : edits) size += growth(e);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::string apply_edits(std::string_view bytes, const ByteEdits& edits) {
  // Room for the result at once: grown piece by piece, the result of an
  // edit in the middle of a registry of a million lines would for an
  // instant hold its old room and a larger one beside the old bytes.
  std::string out;
  out.reserve(edited_size(bytes, edits));
  std::size_t kept_from = 0;
  for (const ByteEdit& e : edits) {
    out.append(bytes.substr(kept_from, e.from - kept_from));
    out.append(e.put);
    kept_from = e.to;
  }
  out.append(bytes.substr(kept_from));
  return out;
}

bool EditsInPlace::fits(const ByteEdits& edits) {
  return std::all_of(edits.begin(), edits.end(),
                     [](const ByteEdit& e) { return e.put.size() <= e.to - e.from; });
}

// From the first byte on, each run of kept bytes and each edit's new
// bytes are moved down to where the result has them: as no edit puts more
// than it takes, nothing is written over bytes not yet moved.
EditsInPlace::EditsInPlace(std::string& bytes, const ByteEdits& edits)
    : bytes_(bytes), edits_(edits) {
  char* p = bytes_.data();
  taken_.reserve(edits_.size());
  moved_to_.reserve(edits_.size());
  for (const ByteEdit& e : edits_) taken_.push_back(bytes_.substr(e.from, e.to - e.from));
  std::size_t put = 0;
  std::size_t kept = 0;
  for (const ByteEdit& e : edits_) {
    std::memmove(p + put, p + kept, e.from - kept);
    put += e.from - kept;
    std::memcpy(p + put, e.put.data(), e.put.size());
    put += e.put.size();
    kept = e.to;
    moved_to_.push_back(put);
  }
  std::memmove(p + put, p + kept, bytes_.size() - kept);
  size_ = put + bytes_.size() - kept;
}

// From the last edit back: the kept bytes after it moved up to where they
// were, then its old bytes put back; everything below is still where the
// result has it.
EditsInPlace::~EditsInPlace() {
  char* p = bytes_.data();
  for (std::size_t i = edits_.size(); i-- > 0;) {
    const ByteEdit& e = edits_[i];
    const std::size_t end = i + 1 < edits_.size() ? edits_[i + 1].from : bytes_.size();
    std::memmove(p + e.to, p + moved_to_[i], end - e.to);
    std::memcpy(p + e.from, taken_[i].data(), taken_[i].size());
  }
}

ByteEdits compose_edits(std::string_view bytes, const ByteEdits& first, const ByteEdits& second) {
  // Every range of the old bytes either step touches, merged where they
  // meet; each takes what the two steps leave there.
  ByteEdits ranges = first;
  for (const ByteEdit& e : second) {
    ranges.push_back({old_position(first, e.from, true), old_position(first, e.to, false), ""});
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteEdit& a, const ByteEdit& b) { return a.from < b.from; });
  ByteEdits merged;
  for (const ByteEdit& r : ranges) {
    if (!merged.empty() && r.from <= merged.back().to) {
      merged.back().to = std::max(merged.back().to, r.to);
    } else {
      merged.push_back({r.from, r.to, ""});
    }
  }
  const std::string middle = apply_edits(bytes, first);
  const std::string last = apply_edits(middle, second);
  for (ByteEdit& m : merged) {
    const std::size_t from = new_position(second, new_position(first, m.from, false), false);
    const std::size_t to = new_position(second, new_position(first, m.to, true), true);
    m.put = last.substr(from, to - from);
  }
  return merged;
}
