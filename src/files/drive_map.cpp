// SPDX-License-Identifier: MIT
#include "files/drive_map.h"

#include <algorithm>
#include <cstring>

#include "text/ascii_case.h"

namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// The names of `rest`, split at either separator; empty names dropped.
std::vector<std::string> split_names(std::string_view rest) {
  std::vector<std::string> out;
  std::string current;
  for (const char c : rest) {
    if (!is_separator(c)) {
      current.push_back(c);
    } else if (!current.empty()) {
      out.push_back(std::move(current));
      // A moved-from string may hold anything, so it is cleared before the next name is gathered
      // in it.
      current.clear();
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// `names` as DOS takes them on a drive: "." stays where it is, ".." goes
// up one name, and at the drive's root stays there.
std::vector<std::string> beneath_root(std::vector<std::string> names) {
  // The names kept so far act as a stack: "..", "a", ".", "b", "..", "c" leave "a", "c". A ".." on
  // an empty stack is dropped, so the result can never climb above the drive's directory.
  std::vector<std::string> out;
  for (std::string& name : names) {
    if (name == ".") continue;
    if (name == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(std::move(name));
  }
  return out;
}

}  // namespace

const Drive* DriveMap::find(char letter) const {
  // Only the letter asked for is folded; the stored ones must be upper case already, as put()
  // leaves them. The pointer returned goes into `drives` and holds only until the map changes.
  const char upper = ascii_upper(letter);
  for (const Drive& d : drives) {
    if (d.letter == upper) return &d;
  }
  return nullptr;
}

void DriveMap::put(char letter, std::string dir) {
  const char upper = ascii_upper(letter);
  drives.erase(std::remove_if(drives.begin(), drives.end(),
                              [upper](const Drive& d) { return d.letter == upper; }),
               drives.end());
  // Looked for after the erase, which would invalidate an earlier iterator. The new drive goes
  // before the first greater letter: D put among C and E gives C, D, E.
  const auto at = std::find_if(drives.begin(), drives.end(),
                               [upper](const Drive& d) { return d.letter > upper; });
  drives.insert(at, Drive{upper, std::move(dir)});
}

std::optional<char> dos_drive_letter(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && is_ascii_letter(path[0])) return ascii_upper(path[0]);
  return std::nullopt;
}

DosPlace resolve_dos_place(std::string_view path, const DriveMap& map,
                           std::optional<char> current) {
  DosPlace out;
  const std::optional<char> letter = dos_drive_letter(path);
  std::string_view rest = letter ? path.substr(2) : path;
  const bool rooted = !rest.empty() && is_separator(rest.front());
  out.ends_in_separator = !rest.empty() && is_separator(rest.back());
  std::vector<std::string> names = split_names(rest);
  if (names.empty()) out.ends_in_separator = !rest.empty();
  if (map.empty()) {
    // One root on this host: a drive letter names it.
    out.from = letter || rooted ? DosPlace::From::HostRoot : DosPlace::From::CurrentDirectory;
    // The names keep their ".." here, and "c:x" counts as from the root even with no separator
    // after the colon.
    out.parts = std::move(names);
    return out;
  }
  // Null when there is no current drive or the map lacks it; a rooted path without a letter then
  // falls back to the host's root.
  const Drive* here = current ? map.find(*current) : nullptr;
  const Drive* drive = nullptr;
  if (letter) {
    drive = map.find(*letter);
    if (drive == nullptr) {
      out.from = DosPlace::From::Unmapped;
      out.drive = *letter;
      out.parts = std::move(names);
      return out;
    }
    // Both point into the same map, so equal pointers mean the same drive; `drive` is not null
    // here, so a null `here` never matches.
    if (!rooted && drive == here) {
      // "C:NAME" on the drive one is on: from where one is.
      out.parts = std::move(names);
      // `from` keeps its default, the current directory. A ".." stays among the parts, since how
      // deep that directory lies on the drive is not known here.
      return out;
    }
  } else if (rooted) {
    drive = here;
    if (drive == nullptr) {
      out.from = DosPlace::From::HostRoot;
      out.parts = std::move(names);
      return out;
    }
  } else {
    out.parts = std::move(names);
    return out;
  }
  // Reached only with a drive found. With C current, "\lord\..\x" gives C and the part "x"; "d:x"
  // gives D and "x".
  out.from = DosPlace::From::Drive;
  out.drive = drive->letter;
  out.dir = drive->dir;
  out.parts = beneath_root(std::move(names));
  return out;
}

bool is_dos_name(std::string_view name) {
  if (name == "." || name == "..") return true;
  // Cut at the first dot: "a.b.c" has the extension "b.c", refused for its dot; "readme." passes
  // with an empty one, and ".x" fails for its empty base.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // A second dot is a character the extension may not hold.
  auto allowed = [](char c) {
    // Without the cast, bytes above 127 would be negative where char is signed, and be refused as
    // control characters.
    return static_cast<unsigned char>(c) > ' ' && std::strchr("\"*+,/:;<=>?[]|\\.", c) == nullptr;
  };
  return std::all_of(base.begin(), base.end(), allowed) &&
         std::all_of(ext.begin(), ext.end(), allowed);
}

std::vector<std::string> non_dos_names(std::string_view path) {
  std::vector<std::string> out;
  // The drive goes first, or "c:" would be split off as a name and reported for its colon.
  const std::string_view rest = dos_drive_letter(path) ? path.substr(2) : path;
  for (std::string& name : split_names(rest)) {
    if (is_dos_name(name)) continue;
    // Compared byte for byte, so two spellings that differ only in letter case are both listed.
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}
