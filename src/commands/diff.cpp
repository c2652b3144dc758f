// SPDX-License-Identifier: MIT
#include "commands/diff.h"

#include <algorithm>
#include <vector>

namespace {

constexpr auto npos = std::string_view::npos;

// One part of the file a change touches: the kept line before it, the
// edits made in it (with the kept bytes between them), and the kept line
// after. Edits whose kept lines meet or overlap are one part, so that no
// line a part keeps is one the next part takes away.
struct Part {
  std::uint64_t at;   // the file's byte where the first edit starts
  std::size_t start;  // where the kept line before it starts (in `bytes`)
  std::vector<ByteEdit> edits;
  std::size_t end;  // where the kept line after the last edit ends
};

// Where the kept line before an edit at `from` starts: the whole line
// before an edit that starts a line, the start of the line it cuts into.
std::size_t context_start(std::string_view bytes, std::size_t from) {
  if (from == 0) return 0;
  const bool at_line_start = bytes[from - 1] == '\n';
  const std::size_t lf = at_line_start ? (from >= 2 ? bytes.rfind('\n', from - 2) : npos)
                                       : bytes.rfind('\n', from - 1);
  return lf == npos ? 0 : lf + 1;
}

// Where the kept line after an edit ending at `to` ends (after its LF).
std::size_t context_end(std::string_view bytes, std::size_t to) {
  const std::size_t lf = bytes.find('\n', to);
  return lf == npos ? bytes.size() : lf + 1;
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
  for (const ByteEdit& e : change.edits) {
    const std::size_t start = context_start(change.bytes, e.from);
    if (!out.empty() && start <= out.back().end) {
      out.back().edits.push_back(e);
      out.back().end = std::max(out.back().end, context_end(change.bytes, e.to));
      continue;
    }
    out.push_back(Part{change.offset + e.from, start, {e}, context_end(change.bytes, e.to)});
  }
  return out;
}

// A part's bytes as they are (`after` false) or as they become: the kept
// lines and bytes as they stand, each edit's removed bytes or its new
// ones.
std::string part_bytes(std::string_view bytes, const Part& p, bool after) {
  std::string out;
  std::size_t at = p.start;
  for (const ByteEdit& e : p.edits) {
    out.append(bytes.substr(at, e.from - at));
    if (after) {
      out.append(e.put);
    } else {
      out.append(bytes.substr(e.from, e.to - e.from));
    }
    at = e.to;
  }
  out.append(bytes.substr(at, p.end - at));
  return out;
}

}  // namespace

std::string change_text(const FileChange& change) {
  if (change.edits.empty()) return {};
  const std::string_view bytes = change.bytes;
  std::string out = "=== " + printable_ascii(change.name, LineEnds::Named) + "\n";
  for (const Part& p : parts(change)) {
    out += "@ byte " + std::to_string(p.at) + "\n";
    std::size_t at = p.start;
    for (const ByteEdit& e : p.edits) {
      marked_lines(out, ' ', bytes.substr(at, e.from - at));
      marked_lines(out, '-', bytes.substr(e.from, e.to - e.from));
      marked_lines(out, '+', e.put);
      at = e.to;
    }
    marked_lines(out, ' ', bytes.substr(at, p.end - at));
  }
  return out;
}

Json change_json(const FileChange& change) {
  std::string before;
  std::string after;
  Json parts_json = Json::array();
  for (const Part& p : parts(change)) {
    const std::string was =
        printable_ascii(part_bytes(change.bytes, p, false), LineEnds::NamedLfKept);
    const std::string becomes =
        printable_ascii(part_bytes(change.bytes, p, true), LineEnds::NamedLfKept);
    if (!parts_json.empty()) {
      before += "...\n";
      after += "...\n";
    }
    before += was;
    after += becomes;
    Json part = Json::object();
    part["byte"] = p.at;
    part["before"] = was;
    part["after"] = becomes;
    parts_json.push_back(std::move(part));
  }
  Json out = Json::object();
  out["file"] = cp437_json(change.name);
  out["before"] = before;
  out["after"] = after;
  out["parts"] = std::move(parts_json);
  return out;
}
