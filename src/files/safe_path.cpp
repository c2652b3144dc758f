// SPDX-License-Identifier: MIT
#include "files/safe_path.h"

#include <unistd.h>

#include <cerrno>

#include "files/directory_handle.h"

namespace {

// The walk of `path` to the directory of its last name, or the failure on
// the way; *last the last name (null: the directory itself).
SafeOpen walked(const PathNames& path, const PathName** last) {
  SafeOpen out;
  if (path.names.empty() && !path.from_root && !path.beneath) {
    out.error = ENOENT;  // an empty name, as the host answers it
    return out;
  }
  const bool whole = path.ends_in_separator || path.names.empty();
  *last = whole ? nullptr : &path.names.back();
  out.dir = directory_of(path, &out);
  if (out.dir) out.path = out.dir->path();
  return out;
}

}  // namespace

bool owner_is_trusted(uid_t owner) {
  return owner == 0 || owner == ::geteuid();
}

PathNames exact_names(const std::string& path) {
  PathNames out;
  out.from_root = !path.empty() && path.front() == '/';
  std::string current;
  for (const char c : path) {
    if (c != '/') {
      current.push_back(c);
    } else if (!current.empty()) {
      out.names.push_back({{std::move(current)}, false});
      current.clear();
    }
  }
  if (!current.empty()) out.names.push_back({{std::move(current)}, false});
  return out;
}

SafeOpen safe_open(const PathNames& path, int flags, mode_t mode) {
  const PathName* last = nullptr;
  SafeOpen walk = walked(path, &last);
  if (!walk.dir) return walk;
  SafeOpen out = last ? walk.dir->open_name(*last, flags, mode) : walk.dir->open_here(flags);
  out.dir = std::move(walk.dir);
  return out;
}

SafeOpen safe_find(const PathNames& path) {
  const PathName* last = nullptr;
  SafeOpen out = walked(path, &last);
  if (!out.dir) return out;
  if (last == nullptr) return out;
  out.error = out.dir->find(*last, &out.last, &out.there);
  out.path += out.last;
  return out;
}
