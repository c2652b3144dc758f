// SPDX-License-Identifier: MIT
#include "rules/lord_registry.h"

#include <cstring>

#include "files/drive_map.h"
#include "files/end_mark.h"
#include "text/ascii_case.h"

namespace {

constexpr auto npos = std::string_view::npos;

// A line's text without its end: LF, or CR LF.
std::string_view without_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Where the line holding `at` starts, or where a Ctrl-Z in it before `at`
// ends: an entry never takes in the end mark before it.
std::size_t line_start(std::string_view bytes, std::size_t at) {
  const void* lf = at == 0 ? nullptr : ::memrchr(bytes.data(), '\n', at);
  std::size_t start =
      lf == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
  const std::size_t mark = bytes.substr(start, at - start).rfind(static_cast<char>(END_OF_TEXT));
  if (mark != npos) start += mark + 1;
  return start;
}

// True when the " * " at `star` follows a program named ORVEK.EXE at the
// start of a line (after its LF, or a Ctrl-Z) or after a separator. Most
// lines of the file are other programs': this looks at a few bytes only.
bool follows_program(std::string_view bytes, std::size_t star) {
  if (star < MODULE_PROGRAM.size()) return false;
  const std::size_t name = star - MODULE_PROGRAM.size();
  if (!same_ignoring_case(bytes.substr(name, MODULE_PROGRAM.size()), MODULE_PROGRAM)) return false;
  if (name == 0) return true;
  const char before = bytes[name - 1];
  return before == '/' || before == '\\' || before == '\n' ||
         before == static_cast<char>(END_OF_TEXT);
}

// The next IGM's name line from `from` on that starts a line, after the
// LF of the line before it.
std::size_t next_name_line(std::string_view bytes, std::size_t from) {
  while (from < bytes.size()) {
    const void* at = ::memmem(bytes.data() + from, bytes.size() - from, MODULE_NAME_LINE.data(),
                              MODULE_NAME_LINE.size());
    if (at == nullptr) return npos;
    const auto name = static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data());
    if (name > 0 && bytes[name - 1] == '\n') return name;
    from = name + 1;
  }
  return npos;
}

// Where the name line at `name` ends: after its LF (CR LF, or LF), or where
// the text ends, at a Ctrl-Z or the end of the file (one CR before it
// allowed); npos when more stands on the line.
std::size_t name_line_end(std::string_view bytes, std::size_t name) {
  std::size_t at = name + MODULE_NAME_LINE.size();
  if (at < bytes.size() && bytes[at] == '\r') ++at;
  if (at == bytes.size() || bytes[at] == static_cast<char>(END_OF_TEXT)) return at;
  return bytes[at] == '\n' ? at + 1 : npos;
}

// In the line ended by the LF at `lf`: the first " * " that follows the
// program ORVEK.EXE with no Ctrl-Z after it (an entry never holds one:
// taking it out would move LORD's end), or npos.
std::size_t program_star(std::string_view bytes, std::size_t lf) {
  const void* before = lf == 0 ? nullptr : ::memrchr(bytes.data(), '\n', lf);
  std::size_t at =
      before == nullptr
          ? 0
          : static_cast<std::size_t>(static_cast<const char*>(before) - bytes.data()) + 1;
  const std::string_view line = bytes.substr(0, lf);
  while ((at = line.find(ENTRY_SEPARATOR, at)) != npos) {
    const bool marked = line.substr(at).find(static_cast<char>(END_OF_TEXT)) != npos;
    if (!marked && follows_program(bytes, at)) return at;
    at += 1;
  }
  return npos;
}

// Two directories the same: byte for byte, or, both DOS paths with their
// drive, in any case of the ASCII letters, as DOS finds them.
bool same_directory(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return dos_drive_letter(a) && dos_drive_letter(b) && same_ignoring_case(a, b);
}

}  // namespace

std::string_view first_line(std::string_view entry) {
  return without_line_end(entry.substr(0, entry.find('\n') + 1));
}

RegistryScan scan_registry(std::string_view bytes, std::string_view entry) {
  RegistryScan scan;
  scan.end_mark = bytes.find(static_cast<char>(END_OF_TEXT));
  const std::string_view wanted = first_line(entry);
  // Every entry holds the IGM's name line, which no other line does: it is
  // what is looked for, so that the search runs over the many lines of
  // other programs at the speed of a plain search.
  std::size_t from = 0;
  std::size_t name;
  while ((name = next_name_line(bytes, from)) != npos) {
    from = name + 1;
    const std::size_t end = name_line_end(bytes, name);
    if (end == npos) continue;
    const std::size_t star = program_star(bytes, name - 1);
    if (star == npos) continue;
    const std::size_t start = line_start(bytes, star);

    ModuleEntry found;
    found.start = start;
    found.end = end;
    // The program's name in the letter case this program writes it.
    const std::string_view program_line = without_line_end(bytes.substr(start, name - start));
    const std::size_t at = star - start - MODULE_PROGRAM.size();
    const std::size_t after = at + MODULE_PROGRAM.size() + ENTRY_SEPARATOR.size();
    found.current = program_line.size() == wanted.size() &&
                    same_directory(program_line.substr(0, at), wanted.substr(0, at)) &&
                    same_ignoring_case(wanted.substr(at, MODULE_PROGRAM.size()), MODULE_PROGRAM) &&
                    program_line.substr(at + MODULE_PROGRAM.size(), ENTRY_SEPARATOR.size()) ==
                        wanted.substr(at + MODULE_PROGRAM.size(), ENTRY_SEPARATOR.size()) &&
                    same_directory(program_line.substr(after), wanted.substr(after));
    found.hidden = scan.end_mark < found.end;
    if (found.hidden) {
      ++scan.hidden;
    } else if (found.current) {
      ++scan.current;
    } else {
      ++scan.stale;
    }
    scan.entries.push_back(found);
    from = found.end;
  }
  return scan;
}

bool entry_recognised(const Settings& s) {
  const std::string entry = lord_entry(s);
  const RegistryScan scan = scan_registry(entry, entry);
  return scan.current == 1 && scan.entries.size() == 1 && scan.entries[0].start == 0 &&
         scan.entries[0].end == entry.size();
}

ByteEdits removal_edits(const RegistryScan& scan) {
  ByteEdits edits;
  for (const ModuleEntry& e : scan.entries) edits.push_back({e.start, e.end, ""});
  return edits;
}

namespace {

InstallPlan plan_once(std::string_view bytes, std::string_view entry, bool again) {
  const RegistryScan scan = scan_registry(bytes, entry);
  InstallPlan plan;
  if (!again && scan.current + scan.stale > 0) {
    // Entries LORD reads: the current one kept, or the first other one
    // made the current one; every further one naming other directories
    // taken out.
    bool placed = scan.current > 0;
    plan.action = placed ? EntryAction::Present : EntryAction::Replaced;
    ByteEdits edits;
    for (const ModuleEntry& e : scan.entries) {
      if (e.hidden || e.current) continue;
      if (!placed) {
        plan.replaced_line = std::string(first_line(bytes.substr(e.start, e.end - e.start)));
        edits.push_back({e.start, e.end, std::string(entry)});
        placed = true;
      } else {
        edits.push_back({e.start, e.end, ""});
        ++plan.removed;
      }
    }
    if (!edits.empty()) plan.edit = rewrite_edit(std::move(edits));
    return plan;
  }
  plan.action = again ? EntryAction::AddedAgain : EntryAction::Added;
  plan.announce = true;
  plan.edit = append_edit(static_cast<off_t>(bytes.size()), bytes, entry);
  if (scan.end_mark < static_cast<std::size_t>(plan.edit->at)) plan.action = EntryAction::Refused;
  return plan;
}

}  // namespace

InstallPlan plan_install(std::string_view bytes, std::string_view entry, bool again) {
  InstallPlan plan = plan_once(bytes, entry, again);
  if (again || plan.action == EntryAction::Refused || !plan.edit) return plan;
  // Each round takes out at least one entry: as many rounds as there are.
  ByteEdits edits = plan.edits();
  std::string result = apply_edits(bytes, edits);
  bool composed = false;
  for (std::size_t round = 0; round <= scan_registry(bytes, entry).entries.size(); ++round) {
    const InstallPlan more = plan_once(result, entry, false);
    if (!more.edit) break;
    const ByteEdits next = more.edits();
    edits = compose_edits(bytes, edits, next);
    composed = true;
    plan.removed += more.removed;
    result = apply_edits(result, next);
  }
  // No longer an append alone: the file is rewritten.
  if (composed) plan.edit = rewrite_edit(std::move(edits));
  return plan;
}
