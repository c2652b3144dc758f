// SPDX-License-Identifier: MIT
#include "text/byte_edits.h"

#include <algorithm>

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

std::string apply_edits(std::string_view bytes, const ByteEdits& edits) {
  // Room for the result at once: grown piece by piece, the result of an
  // edit in the middle of a registry of a million lines would for an
  // instant hold its old room and a larger one beside the old bytes.
  long size = static_cast<long>(bytes.size());
  for (const ByteEdit& e : edits) size += growth(e);
  std::string out;
  if (size > 0) out.reserve(static_cast<std::size_t>(size));
  std::size_t kept_from = 0;
  for (const ByteEdit& e : edits) {
    out.append(bytes.substr(kept_from, e.from - kept_from));
    out.append(e.put);
    kept_from = e.to;
  }
  out.append(bytes.substr(kept_from));
  return out;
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
