// SPDX-License-Identifier: MIT
#include "files/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/file_failure.h"
#include "text/ascii_case.h"
#include "text/locale_charset.h"

namespace {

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

struct MapInEffect {
  DriveMap map;
  std::optional<char> current;
};

MapInEffect& in_effect() {
  static MapInEffect m;
  return m;
}

// The directory of `d`, walked as it is spelled on the host by the
// safe-path rules: once for the run, while a DirectoriesHeld keeps the
// directories the run works in; null when it cannot be opened (the walk
// from its path then says why).
Directory drive_root(const Drive& d, SafeOpen* failure) {
  PathNames dir = exact_names(d.dir);
  dir.ends_in_separator = true;
  return DirectoryHandle::open(dir, failure);
}

Directory drive_root(const Drive& d) {
  SafeOpen failed;
  return drive_root(d, &failed);
}

// A name through the drive map (where one is in effect): the names beneath
// a drive's directory in their DOS spellings, walked beneath its handle;
// with none, from this host's one root or the current directory.
std::optional<PathNames> mapped_names(std::string_view name, int* cause) {
  const DosPlace place = resolve_dos_place(name, in_effect().map, in_effect().current);
  PathNames out;
  out.ends_in_separator = place.ends_in_separator;
  switch (place.from) {
    case DosPlace::From::Unmapped:
      *cause = CAUSE_UNMAPPED_DRIVE;
      return std::nullopt;
    case DosPlace::From::Drive:
      if (const Drive* d = in_effect().map.find(place.drive)) out.beneath = drive_root(*d);
      if (!out.beneath) out = exact_names(place.dir);  // for the walk to say why
      out.ends_in_separator = place.ends_in_separator || place.parts.empty();
      break;
    case DosPlace::From::HostRoot:
      out.from_root = true;
      break;
    case DosPlace::From::CurrentDirectory:
      break;
  }
  for (const std::string& part : place.parts) out.names.push_back(part_of(part));
  return out;
}

}  // namespace

void set_drive_map(DriveMap map, std::optional<char> current) {
  in_effect() = MapInEffect{std::move(map), current};
}

Directory drive_directory(char letter, SafeOpen* failure) {
  const Drive* d = in_effect().map.find(letter);
  if (d == nullptr) {
    *failure = directory_failure(ENOENT);
    return nullptr;
  }
  return drive_root(*d, failure);
}

void set_current_drive(std::optional<char> current) {
  in_effect().current = current;
}

std::optional<char> drive_of_current_directory() {
  const DriveMap& map = in_effect().map;
  if (map.empty()) return std::nullopt;  // nothing to look at
  struct Place {
    char letter;
    dev_t dev;
    ino_t ino;
  };
  std::vector<Place> places;
  for (const Drive& d : map.drives) {
    const Directory root = drive_root(d);
    struct stat st {};
    if (!root || io_stat(root->fd(), &st) != 0) continue;
    places.push_back({d.letter, st.st_dev, st.st_ino});
  }
  // From the current directory as the run holds it ("."), each directory
  // above opened beneath the one below, through the directory handles.
  SafeOpen failed;
  Directory here = DirectoryHandle::current(&failed);
  struct stat st {};
  // No directory tree is deeper than this; a loop of mounts cannot keep it going.
  for (int depth = 0; here && depth < 4096 && io_stat(here->fd(), &st) == 0; ++depth) {
    for (const Place& p : places) {
      if (p.dev == st.st_dev && p.ino == st.st_ino) return p.letter;
    }
    Directory up = here->above(&failed);
    struct stat above {};
    // The root is its own "..".
    if (!up || io_stat(up->fd(), &above) != 0 ||
        (above.st_dev == st.st_dev && above.st_ino == st.st_ino)) {
      break;
    }
    here = std::move(up);
  }
  return std::nullopt;
}

const DriveMap& drive_map() {
  return in_effect().map;
}

std::optional<char> unmapped_drive(std::string_view name) {
  if (in_effect().map.empty()) return std::nullopt;
  const DosPlace place = resolve_dos_place(name, in_effect().map, in_effect().current);
  if (place.from != DosPlace::From::Unmapped) return std::nullopt;
  return place.drive;
}

std::optional<PathNames> dos_path_names(std::string_view name, int* cause) {
  if (name.find('\0') != std::string_view::npos) {
    *cause = CAUSE_NUL_IN_NAME;
    return std::nullopt;
  }
  return mapped_names(name, cause);
}

int walk_error_code(const SafeOpen& failed) {
  if (failed.error < 0) return ERROR_ACCESS_DENIED;  // an unsafe path
  if (failed.stage == OpenStage::Directory && (failed.error == ENOENT || failed.error == ENOTDIR)) {
    return ERROR_PATH_NOT_FOUND;
  }
  return dos_error_code(failed.error, false);
}

namespace {

// A name split into its parts, or the answer for one that cannot be: a
// malformed name (path not found), or "" (an empty answer, for the open or
// the caller to give its own).
std::optional<PathNames> names_to_find(std::string_view name, FoundName* out) {
  int cause = 0;
  std::optional<PathNames> names = dos_path_names(name, &cause);
  if (!names) {
    out->path.assign(name);
    out->dos_error = ERROR_PATH_NOT_FOUND;
    out->cause = cause;
    return std::nullopt;
  }
  if (names->names.empty() && !names->from_root) return std::nullopt;
  return names;
}

// The answer for a walk that stopped at FAILED.
void walk_failed(std::string_view name, const SafeOpen& failed, FoundName* out) {
  out->dir.reset();
  out->path = failed.path.empty() ? std::string(name) : failed.path;
  out->dos_error = walk_error_code(failed);
  out->cause = failed.error == ENOTDIR ? ENOENT : failed.error;
}

}  // namespace

FoundName find_dos_name(std::string_view name) {
  FoundName out;
  const std::optional<PathNames> names = names_to_find(name, &out);
  if (!names) return out;
  const SafeOpen found = safe_find(*names);
  if (found.error != 0) {
    walk_failed(name, found, &out);
    out.last = found.last;
    return out;
  }
  out.path = found.path.empty() ? std::string(name) : found.path;
  out.dir = found.dir;
  out.last = found.last;
  out.there = found.there;
  return out;
}

FoundName find_dos_directory(std::string_view name) {
  FoundName out;
  const std::optional<PathNames> names = names_to_find(name, &out);
  if (!names) return out;
  SafeOpen failed;
  out.dir = directory_of(*names, &failed);
  if (!out.dir) {
    walk_failed(name, failed, &out);
    return out;
  }
  if (!names->ends_in_separator && !names->names.empty()) {
    out.last = names->names.back().spellings.front();
  }
  out.path = out.dir->shown(out.last);
  return out;
}
