// SPDX-License-Identifier: MIT
#include "files/safe_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "files/disk_io.h"
#include "files/file_failure.h"
#include "text/ascii_case.h"

namespace {

// A descriptor that only names a place, to look at it or open names in it.
#ifdef O_PATH
constexpr int kPlaceOnly = O_PATH;
#else
constexpr int kPlaceOnly = O_RDONLY;
#endif
constexpr int kDirectory = kPlaceOnly | O_DIRECTORY | O_CLOEXEC;

// The directory reached so far; its descriptor is closed with it.
class Place {
 public:
  Place() = default;
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() { reset(AT_FDCWD); }
  int fd() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) io_close(fd_);  // only looked at: nothing to lose
    fd_ = fd;
  }

 private:
  int fd_ = AT_FDCWD;
};

int owner_of(int dir, uid_t* owner) {
  int fd = dir;
  if (dir == AT_FDCWD) {
    if (const int e = io_open_at(AT_FDCWD, ".", kDirectory, 0, &fd); e != 0) return e;
  }
  struct stat st;
  const int e = io_stat(fd, &st);
  if (fd != dir) io_close(fd);
  if (e == 0) *owner = st.st_uid;
  return e;
}

// Whether `name` in `dir` is a link (looked at without following it).
int is_link(int dir, const std::string& name, bool* link) {
  int fd;
  if (const int e = io_open_at(dir, name, kPlaceOnly | O_NOFOLLOW | O_CLOEXEC, 0, &fd); e != 0) {
    return e;
  }
  struct stat st;
  const int e = io_stat(fd, &st);
  io_close(fd);
  *link = e == 0 && S_ISLNK(st.st_mode);
  return e;
}

// Opens what the link `name` in `dir` leads to: as the host follows it
// where the directory's owner is trusted; elsewhere only when it leads to
// a file of the directory's owner, checked on the descriptor the link led
// to. A directory is kept as that descriptor; a file is opened again
// through it (never through the name, which may have been turned
// elsewhere since), with `flags`.
int follow_link(int dir, const std::string& name, int flags, mode_t mode, bool directory, int* fd) {
  uid_t owner = 0;
  if (const int e = owner_of(dir, &owner); e != 0) return e;
  if (owner_is_trusted(owner)) return io_open_at(dir, name, flags, mode, fd);
  int target;
  if (const int e = io_open_at(dir, name, kPlaceOnly | O_CLOEXEC, 0, &target); e != 0) return e;
  struct stat st;
  int e = io_stat(target, &st);
  if (e == 0 && st.st_uid != owner) e = CAUSE_UNSAFE_PATH;
  if (e == 0 && directory && !S_ISDIR(st.st_mode)) e = ENOTDIR;
  if (e == 0 && directory) {
    *fd = target;
    return 0;
  }
  if (e == 0) {
    e = io_open("/proc/self/fd/" + std::to_string(target), flags & ~(O_CREAT | O_EXCL), mode, fd);
    // Without /proc the file cannot be opened through what was checked.
    if (e == ENOENT) e = CAUSE_UNSAFE_PATH;
  }
  if (e == 0) {
    struct stat opened;
    if (io_stat(*fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
      io_close(*fd);
      e = CAUSE_UNSAFE_PATH;
    }
  }
  io_close(target);
  return e;
}

// Opens one spelling of a name in a directory: 0, or the host's error.
using OpenOne = std::function<int(const std::string& spelling, int* fd)>;

// Finds `name` in `dir` by opening it with `open_one`: each spelling in
// turn while the answer is "not there", then, where the name may be in
// another case, the entry the directory's listing has for it. A directory
// that may be searched but not listed still yields the spellings tried
// first; only a name in none of them needs the listing, and a refused
// listing is then the answer. *found is the spelling that answered, or the
// first one.
int find_in(int dir, const PathName& name, const OpenOne& open_one, int* fd, std::string* found) {
  *found = name.spellings.front();
  for (const std::string& spelling : name.spellings) {
    const int e = open_one(spelling, fd);
    if (e != ENOENT) {
      *found = spelling;
      return e;
    }
  }
  if (!name.any_case) return ENOENT;
  std::vector<std::string> entries;
  if (const int e = io_list_at(dir, &entries); e != 0) return e;
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (best != nullptr && !(entry < *best)) continue;
    for (const std::string& spelling : name.spellings) {
      if (same_ignoring_case(entry, spelling)) {
        best = &entry;
        break;
      }
    }
  }
  if (best == nullptr) return ENOENT;
  *found = *best;
  return open_one(*best, fd);
}

// Opens the directory `name` in `dir` as a place to go on from, by the rule.
int open_directory_in(int dir, const std::string& name, int* next) {
  int e = io_open_at(dir, name, kDirectory | O_NOFOLLOW, 0, next);
  if (e == ENOTDIR || e == ELOOP) {
    bool link = false;
    e = is_link(dir, name, &link);
    if (e == 0) e = link ? follow_link(dir, name, kDirectory, 0, true, next) : ENOTDIR;
  }
  return e;
}

const PathName kHere{{"."}, false};

// Where a walk stands: the directory holding the last name, and its path.
struct Walk {
  Place place;
  std::string dir_path;  // ends in "/", or empty for the current directory
  const PathName* last = &kHere;
  bool last_is_here = true;  // the path ends in a directory: its "." is opened
};

// Walks to the directory holding the last name of `path`, one descriptor
// at a time. A path that ends in a separator names a directory: it is
// walked whole, and its "." stands last.
int walk_to_last(const PathNames& path, bool whole, Walk& walk) {
  if (path.from_root) {
    int root;
    if (const int e = io_open_at(AT_FDCWD, "/", kDirectory, 0, &root); e != 0) return e;
    walk.place.reset(root);
    walk.dir_path = "/";
  }
  std::size_t through = path.names.size();
  if (!whole && through > 0) {
    --through;
    walk.last = &path.names.back();
    walk.last_is_here = false;
  }
  for (std::size_t i = 0; i < through; ++i) {
    int next;
    std::string found;
    const int dir = walk.place.fd();
    const int e = find_in(
        dir, path.names[i],
        [dir](const std::string& spelling, int* fd) {
          return open_directory_in(dir, spelling, fd);
        },
        &next, &found);
    walk.dir_path += found + "/";
    if (e != 0) return e;
    walk.place.reset(next);
  }
  return 0;
}

// The walk of `path` to its last name, or the failure on the way.
SafeOpen walked(const PathNames& path, Walk& walk) {
  SafeOpen out;
  if (path.names.empty() && !path.from_root) {
    out.error = ENOENT;  // an empty name, as the host answers it
    return out;
  }
  out.error = walk_to_last(path, path.ends_in_separator, walk);
  out.path = walk.dir_path;
  if (out.error != 0) out.stage = OpenStage::Directory;
  return out;
}

std::string joined(const Walk& walk, const std::string& found) {
  return walk.last_is_here ? walk.dir_path : walk.dir_path + found;
}

// What was opened, looked at through its descriptor; closed on a failure.
SafeOpen looked_at(int fd) {
  SafeOpen out;
  if ((out.error = io_stat(fd, &out.st)) != 0) {
    io_close(fd);
    out.stage = OpenStage::Look;
    return out;
  }
  out.fd = fd;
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
  Walk walk;
  SafeOpen out = walked(path, walk);
  if (out.error != 0) return out;
  const int dir = walk.place.fd();
  const bool creates = (flags & O_CREAT) != 0;
  const bool exclusive = creates && (flags & O_EXCL) != 0;
  // A file that is there, in whichever spelling, is opened as it is; one
  // that must be new is only looked at, to be refused.
  const int existing = exclusive ? kPlaceOnly | O_CLOEXEC : flags & ~(O_CREAT | O_EXCL);
  const OpenOne open_existing = [&](const std::string& spelling, int* fd) {
    int e = io_open_at(dir, spelling, existing | O_NOFOLLOW, mode, fd);
    if (e == ELOOP && exclusive) return EEXIST;
    if (e == ELOOP) e = follow_link(dir, spelling, flags, mode, false, fd);
    if (e == 0 && exclusive) {
      io_close(*fd);  // only looked at
      e = EEXIST;
    }
    return e;
  };
  int fd;
  std::string found;
  out.error = find_in(dir, *walk.last, open_existing, &fd, &found);
  if (out.error == ENOENT && creates) {
    found = walk.last->spellings.front();
    out.error = io_open_at(dir, found, flags | O_NOFOLLOW, mode, &fd);
    if (out.error == ELOOP && !exclusive)
      out.error = follow_link(dir, found, flags, mode, false, &fd);
  }
  const std::string host_path = joined(walk, found);
  if (out.error != 0) {
    out.path = host_path;
    return out;
  }
  out = looked_at(fd);
  out.path = host_path;
  // A second name of a file, made in a directory of another user.
  if (out.fd >= 0 && S_ISREG(out.st.st_mode) && out.st.st_nlink > 1) {
    uid_t owner = 0;
    out.error = owner_of(dir, &owner);
    if (out.error == 0 && !owner_is_trusted(owner) && out.st.st_uid != owner) {
      out.error = CAUSE_UNSAFE_PATH;
    }
    if (out.error != 0) {
      io_close(out.fd);
      out.fd = -1;
      out.stage = OpenStage::Look;
    }
  }
  return out;
}

SafeOpen safe_open(const std::string& path, int flags, mode_t mode) {
  return safe_open(exact_names(path), flags, mode);
}

SafeOpen safe_open_directory_of(const PathNames& path) {
  Walk walk;
  SafeOpen out = walked(path, walk);
  if (out.error != 0) return out;
  int fd;
  if ((out.error = io_open_at(walk.place.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &fd)) !=
      0) {
    out.stage = OpenStage::Directory;
    return out;
  }
  const std::string dir_path = out.path;
  out = looked_at(fd);
  out.path = dir_path;
  out.last = walk.last->spellings.front();
  return out;
}

SafeOpen safe_open_directory_of(const std::string& path) {
  return safe_open_directory_of(exact_names(path));
}

SafeOpen safe_find(const PathNames& path) {
  Walk walk;
  SafeOpen out = walked(path, walk);
  if (out.error != 0) return out;
  const int dir = walk.place.fd();
  const OpenOne look = [&](const std::string& spelling, int* fd) {
    const int e = io_open_at(dir, spelling, kPlaceOnly | O_NOFOLLOW | O_CLOEXEC, 0, fd);
    if (e == 0) io_close(*fd);  // only looked at
    return e == ELOOP ? 0 : e;  // a link, where a place cannot be opened without following it
  };
  int fd;
  std::string found;
  out.error = find_in(dir, *walk.last, look, &fd, &found);
  if (out.error == ENOENT) out.error = 0;  // a name for a new file
  out.path = joined(walk, found);
  out.last = found;
  return out;
}
