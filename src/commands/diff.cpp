// SPDX-License-Identifier: MIT
#include "commands/diff.h"

#include <vector>

namespace {

constexpr auto npos = std::string_view::npos;

// One part of the file a change touches: the kept line before it, what is
// taken away, what is put in, and the kept line after.
struct Part {
  std::uint64_t at;
  std::string_view before_line;
  std::string_view removed;
  std::string_view added;
  std::string_view after_line;
};

Part part_of(std::string_view bytes, std::uint64_t offset, const ByteEdit& e) {
  Part p;
  p.at = offset + e.from;
  // The line that ends where the change starts, or the start of the line it
  // cuts into.
  std::size_t start = 0;
  if (e.from > 0) {
    // The whole line before a change that starts a line; the start of the
    // line a change cuts into.
    const bool at_line_start = bytes[e.from - 1] == '\n';
    const std::size_t lf = at_line_start ? (e.from >= 2 ? bytes.rfind('\n', e.from - 2) : npos)
                                         : bytes.rfind('\n', e.from - 1);
    start = lf == npos ? 0 : lf + 1;
  }
  p.before_line = bytes.substr(start, e.from - start);
  p.removed = bytes.substr(e.from, e.to - e.from);
  p.added = e.put;
  const std::size_t end = bytes.find('\n', e.to);
  p.after_line = bytes.substr(e.to, end == npos ? npos : end + 1 - e.to);
  return p;
}

// Each line of `bytes` (ended after its LF) with `mark` before it.
void marked_lines(std::string& out, char mark, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::size_t n = lf == npos ? bytes.size() : lf + 1;
    out += mark;
    out += ' ';
    out += printable_ascii(bytes.substr(0, n), LineEnds::Named);
    out += '\n';
    bytes.remove_prefix(n);
  }
}

std::vector<Part> parts(const FileChange& change) {
  std::vector<Part> out;
  for (const ByteEdit& e : change.edits) out.push_back(part_of(change.bytes, change.offset, e));
  return out;
}

}  // namespace

std::string change_text(const FileChange& change) {
  if (change.edits.empty()) return {};
  std::string out = "=== " + printable_ascii(change.name, LineEnds::Named) + "\n";
  for (const Part& p : parts(change)) {
    out += "@ byte " + std::to_string(p.at) + "\n";
    marked_lines(out, ' ', p.before_line);
    marked_lines(out, '-', p.removed);
    marked_lines(out, '+', p.added);
    marked_lines(out, ' ', p.after_line);
  }
  return out;
}

Json change_json(const FileChange& change) {
  std::string before;
  std::string after;
  bool first = true;
  for (const Part& p : parts(change)) {
    if (!first) {
      before += "...\n";
      after += "...\n";
    }
    first = false;
    const std::string head = printable_ascii(p.before_line, LineEnds::NamedLfKept);
    const std::string tail = printable_ascii(p.after_line, LineEnds::NamedLfKept);
    before += head + printable_ascii(p.removed, LineEnds::NamedLfKept) + tail;
    after += head + printable_ascii(p.added, LineEnds::NamedLfKept) + tail;
  }
  Json out = Json::object();
  out["file"] = cp437_json(change.name);
  out["before"] = before;
  out["after"] = after;
  return out;
}
