// SPDX-License-Identifier: MIT
#include "files/dos_path.h"

#include <cerrno>
#include <vector>

#include "files/dos_error.h"
#include "files/file_failure.h"
#include "text/ascii_case.h"
#include "text/locale_charset.h"

namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// The spellings of one part, in the order they are tried.
PathName part_of(const std::string& part) {
  if (part == "." || part == "..") return {{part}, false};
  PathName name;
  name.any_case = true;
  auto add = [&name](std::string spelling) {
    for (const std::string& s : name.spellings) {
      if (s == spelling) return;
    }
    name.spellings.push_back(std::move(spelling));
  };
  for (const std::string& spelling : cp437_host_spellings(part)) {
    add(spelling);
    add(upper_case(spelling));
    add(lower_case(spelling));
  }
  return name;
}

}  // namespace

std::optional<PathNames> dos_path_names(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  PathNames out;
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':' && is_ascii_letter(rest[0])) {
    rest.remove_prefix(2);
    out.from_root = true;  // this host has one root
  }
  if (!rest.empty() && is_separator(rest.front())) out.from_root = true;
  std::string current;
  for (const char c : rest) {
    if (!is_separator(c)) {
      current.push_back(c);
    } else if (!current.empty()) {
      out.names.push_back(part_of(current));
      current.clear();
    }
  }
  out.ends_in_separator = current.empty() && !rest.empty() && is_separator(rest.back());
  if (!current.empty()) out.names.push_back(part_of(current));
  return out;
}

int walk_error_code(const SafeOpen& failed) {
  if (failed.error < 0) return ERROR_ACCESS_DENIED;  // an unsafe path
  if (failed.stage == OpenStage::Directory && (failed.error == ENOENT || failed.error == ENOTDIR)) {
    return ERROR_PATH_NOT_FOUND;
  }
  return dos_error_code(failed.error, false);
}

FoundName find_dos_name(std::string_view name) {
  FoundName out;
  const std::optional<PathNames> names = dos_path_names(name);
  if (!names) {
    out.path.assign(name);
    out.dos_error = ERROR_PATH_NOT_FOUND;
    out.cause = CAUSE_NUL_IN_NAME;
    return out;
  }
  if (names->names.empty() && !names->from_root) return out;  // "": for the open to answer
  const SafeOpen found = safe_find(*names);
  out.path = found.path.empty() ? std::string(name) : found.path;
  out.dir = found.dir;
  out.last = found.last;
  if (found.error != 0) {
    out.dir.reset();
    out.dos_error = walk_error_code(found);
    out.cause = found.error == ENOTDIR ? ENOENT : found.error;
  }
  return out;
}
