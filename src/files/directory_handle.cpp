// SPDX-License-Identifier: MIT
#include "files/directory_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>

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
// A directory opened for reading too where this user may read it, so that
// its listing and sync need no descriptor of their own.
constexpr int kReadable = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens the directory `name` in `dir` with `flags` (O_NOFOLLOW or none) for
// reading, or, where that is refused (one that may be searched but not
// listed), as a place only: *readable says which.
int open_place(int dir, const char* name, int flags, int* fd, bool* readable) {
  int e = io_open_at(dir, name, kReadable | flags, 0, fd);
  *readable = e == 0;
  if (e == EACCES) e = io_open_at(dir, name, kDirectory | flags, 0, fd);
  return e;
}

// A directory passed through on a walk; its descriptor is closed with it.
class Place {
 public:
  explicit Place(int fd, bool readable = false) : fd_(fd), readable_(readable) {}
  bool readable() const { return readable_; }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() { reset(-1); }
  int fd() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) io_close(fd_);  // only looked at: nothing to lose
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
  bool readable_;
};

int owner_of(int dir, uid_t* owner) {
  struct stat st;
  const int e = io_stat(dir, &st);
  if (e == 0) *owner = st.st_uid;
  return e;
}

// Whether `name` in `dir` is a link (looked at without following it).
int is_link(int dir, const std::string& name, bool* link) {
  struct stat st;
  const int e = io_look_at(dir, name, false, &st);
  *link = e == 0 && S_ISLNK(st.st_mode);
  return e;
}

// Opens what the link `name` in `dir` (a directory of `owner`'s) leads
// to: as the host follows it where the owner is trusted; elsewhere only
// when it leads to a file of the owner's, checked on the descriptor the
// link led to. A directory is kept as that descriptor; a file is opened
// again through it (never through the name, which may have been turned
// elsewhere since), with `flags`.
int follow_link(int dir, uid_t owner, const std::string& name, int flags, mode_t mode,
                bool directory, int* fd) {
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
    e = io_reopen(target, flags & ~(O_CREAT | O_EXCL), fd);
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
using ListNames = std::function<int(std::vector<std::string>* names)>;

// Of a directory's entries, the first in byte order that is one of the
// name's spellings but for the case of ASCII letters, or none.
const std::string* first_listed(const std::vector<std::string>& entries, const PathName& name) {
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
  return best;
}

int find_in(int dir, const PathName& name, const OpenOne& open_one, int* fd, std::string* found,
            const ListNames& list = {}) {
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
  if (const int e = list ? list(&entries) : io_list_at(dir, &entries); e != 0) return e;
  const std::string* best = first_listed(entries, name);
  if (best == nullptr) return ENOENT;
  const std::string listed = *best;
  const int e = open_one(listed, fd);
  // Gone since it was listed: not there, and a new file takes the first
  // spelling.
  if (e != ENOENT) *found = listed;
  return e;
}

// Opens the directory `name` in `dir` as a place to go on from, by the
// rule; `owner` gives the owner of `dir` when a link needs it.
int open_directory_in(int dir, const std::function<int(uid_t*)>& owner, const std::string& name,
                      int* next, bool* readable = nullptr) {
  bool opened_readable = false;
  int e = open_place(dir, name.c_str(), O_NOFOLLOW, next, &opened_readable);
  if (readable != nullptr) *readable = opened_readable;
  if (e == ENOTDIR || e == ELOOP) {
    bool link = false;
    e = is_link(dir, name, &link);
    uid_t who = 0;
    if (e == 0 && link) e = owner(&who);
    if (e == 0) e = link ? follow_link(dir, who, name, kDirectory, 0, true, next) : ENOTDIR;
  }
  return e;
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

const PathName kHere{{"."}, false};

// The directories a DirectoriesHeld keeps, by the names they were walked by.
struct Held {
  bool active = false;
  std::map<std::string, Directory> directories;
};

Held& held() {
  static Held h;
  return h;
}

// The key a directory is kept under: each name as the walk looks for it.
std::string key_of(bool from_root, const std::vector<PathName>& names) {
  std::string key = from_root ? "/" : ".";
  for (const PathName& name : names) {
    key += '\0';
    key += name.any_case ? '*' : '=';
    for (const std::string& spelling : name.spellings) key += spelling + '\0';
  }
  return key;
}

}  // namespace

void DirectoryHandle::keep(const std::string& key, const Directory& dir) {
  dir->kept_ = true;
  held().directories.emplace(key, dir);
}

DirectoryHandle::~DirectoryHandle() {
  if (reader_ >= 0 && reader_ != fd_) io_close(reader_);  // only read: nothing to lose
  if (fd_ >= 0) io_close(fd_);
}

Directory DirectoryHandle::walk_from(const Directory& base, const std::vector<PathName>& names,
                                     bool beneath, SafeOpen* failure) {
  // The directories walked through, the last the one reached; beneath the
  // base, ".." goes back to the one before rather than to the parent the
  // kernel would find, so that no name leads out of the base.
  std::vector<std::unique_ptr<Place>> chain;
  std::vector<std::string> paths{base->path()};
  const auto fail = [&](int e, const std::string& path) {
    *failure = directory_failure(e, path);
    return nullptr;
  };
  for (const PathName& name : names) {
    const bool lexical = beneath && !name.any_case && name.spellings.size() == 1;
    if (lexical && name.spellings.front() == ".") continue;
    if (lexical && name.spellings.front() == "..") {
      if (chain.empty()) return fail(ENOENT, paths.back() + "../");
      chain.pop_back();
      paths.pop_back();
      continue;
    }
    const int dir = chain.empty() ? base->fd() : chain.back()->fd();
    const auto owner = [&](uid_t* who) {
      return chain.empty() ? base->owner(who) : owner_of(dir, who);
    };
    int next;
    bool readable = false;
    std::string found;
    const int e = find_in(
        dir, name,
        [&](const std::string& spelling, int* fd) {
          return open_directory_in(dir, owner, spelling, fd, &readable);
        },
        &next, &found);
    const std::string path = paths.back() + found + "/";
    if (e != 0) return fail(e, path);
    if (!beneath) chain.clear();  // only the last is needed
    chain.push_back(std::make_unique<Place>(next, readable));
    paths.push_back(path);
  }
  if (chain.empty()) return base;
  const bool readable = chain.back()->readable();
  return Directory(new DirectoryHandle(chain.back()->release(), paths.back(), readable));
}

Directory DirectoryHandle::current(SafeOpen* failure) {
  Held& h = held();
  if (h.active) {
    if (const auto it = h.directories.find("."); it != h.directories.end()) return it->second;
  }
  int fd;
  bool readable = false;
  if (const int e = open_place(AT_FDCWD, ".", 0, &fd, &readable); e != 0) {
    *failure = directory_failure(e);
    return nullptr;
  }
  Directory here(new DirectoryHandle(fd, "", readable));
  if (h.active) keep(".", here);
  return here;
}

Directory DirectoryHandle::open_beneath(const Directory& base, const std::vector<PathName>& names,
                                        SafeOpen* failure) {
  return walk_from(base, names, true, failure);
}

Directory DirectoryHandle::open(const PathNames& path, SafeOpen* failure) {
  Held& h = held();
  if (path.beneath) {
    // Kept beside the handle it is beneath, which the run holds as long.
    const std::string key =
        "beneath " + std::to_string(path.beneath->fd()) + " " + key_of(false, path.names);
    if (h.active) {
      if (const auto it = h.directories.find(key); it != h.directories.end()) return it->second;
    }
    Directory dir = walk_from(path.beneath, path.names, true, failure);
    if (dir && h.active) h.directories.emplace(key, dir);
    return dir;
  }
  const std::string key = key_of(path.from_root, path.names);
  if (h.active) {
    if (const auto it = h.directories.find(key); it != h.directories.end()) return it->second;
  }
  Directory base;
  if (path.from_root) {
    if (h.active) {
      const auto it = h.directories.find("/");
      if (it != h.directories.end()) base = it->second;
    }
    if (!base) {
      int fd;
      if (const int e = io_open_at(AT_FDCWD, "/", kDirectory, 0, &fd); e != 0) {
        *failure = directory_failure(e, "/");
        return nullptr;
      }
      base = Directory(new DirectoryHandle(fd, "/"));
      if (h.active) keep("/", base);
    }
  } else {
    base = current(failure);
    if (!base) return nullptr;
  }
  if (!h.active) return walk_from(base, path.names, false, failure);
  // Held: from the deepest directory on the way already held, each one
  // walked to kept too, so that directories side by side share the walk
  // to where they part.
  std::size_t done = 0;
  for (std::size_t k = path.names.size(); k > 0 && done == 0; --k) {
    const std::vector<PathName> prefix(path.names.begin(), path.names.begin() + k);
    if (const auto it = h.directories.find(key_of(path.from_root, prefix));
        it != h.directories.end()) {
      base = it->second;
      done = k;
    }
  }
  for (std::size_t i = done; i < path.names.size(); ++i) {
    Directory next = walk_from(base, {path.names[i]}, false, failure);
    if (!next) return nullptr;
    const std::vector<PathName> prefix(path.names.begin(), path.names.begin() + i + 1);
    keep(key_of(path.from_root, prefix), next);
    base = std::move(next);
  }
  return base;
}

int DirectoryHandle::list(std::vector<std::string>* names) const {
  if (!kept_) return io_list_at(fd_, names);
  if (!listing_) {
    std::vector<std::string> listed;
    if (const int e = io_list_at(fd_, &listed); e != 0) return e;
    listing_ = std::move(listed);
  }
  *names = *listing_;
  return 0;
}

int DirectoryHandle::listed(const PathName& name, std::string* found) const {
  std::vector<std::string> entries;
  if (const int e = list(&entries); e != 0) return e;
  const std::string* best = first_listed(entries, name);
  *found = best != nullptr ? *best : std::string();
  return 0;
}

int DirectoryHandle::reader(int* fd) const {
  if (reader_ < 0) {
    if (const int e = io_open_at(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &reader_);
        e != 0) {
      reader_ = -1;
      return e;
    }
  }
  *fd = reader_;
  return 0;
}

Directory DirectoryHandle::above(SafeOpen* failure) const {
  int fd;
  if (const int e = io_open_at(fd_, "..", kDirectory, 0, &fd); e != 0) {
    *failure = directory_failure(e, path_ + "../");
    return nullptr;
  }
  return Directory(new DirectoryHandle(fd, path_ + "../"));
}

int DirectoryHandle::owner(uid_t* owner) const {
  if (!owner_known_) {
    if (const int e = owner_of(fd_, &owner_); e != 0) return e;
    owner_known_ = true;
  }
  *owner = owner_;
  return 0;
}

int DirectoryHandle::open_directory(const std::string& name, int* fd) const {
  return open_directory_in(
      fd_, [this](uid_t* who) { return owner(who); }, name, fd);
}

SafeOpen DirectoryHandle::open_name(const PathName& name, int flags, mode_t mode) const {
  const bool here = &name == &kHere;
  const bool creates = (flags & O_CREAT) != 0;
  const bool exclusive = creates && (flags & O_EXCL) != 0;
  // A file that is there, in whichever spelling, is opened as it is; one
  // that must be new is only looked at, to be refused.
  const int existing = exclusive ? kPlaceOnly | O_CLOEXEC : flags & ~(O_CREAT | O_EXCL);
  const auto follow = [&](const std::string& spelling, int open_flags, int* fd) {
    uid_t who = 0;
    const int e = owner(&who);
    return e != 0 ? e : follow_link(fd_, who, spelling, open_flags, mode, false, fd);
  };
  const OpenOne open_existing = [&](const std::string& spelling, int* fd) {
    int e = io_open_at(fd_, spelling, existing | O_NOFOLLOW, mode, fd);
    if (e == ELOOP && exclusive) return EEXIST;
    if (e == ELOOP) e = follow(spelling, flags, fd);
    if (e == 0 && exclusive) {
      io_close(*fd);  // only looked at
      e = EEXIST;
    }
    return e;
  };
  int fd;
  std::string found;
  SafeOpen out;
  out.error = find_in(fd_, name, open_existing, &fd, &found, listing());
  if (out.error == ENOENT && creates) {
    found = name.spellings.front();
    out.error = io_open_at(fd_, found, flags | O_NOFOLLOW, mode, &fd);
    if (out.error == ELOOP && !exclusive) out.error = follow(found, flags, &fd);
  }
  const std::string host_path = here ? path_ : path_ + found;
  if (out.error != 0) {
    out.path = host_path;
    out.last = found;
    return out;
  }
  out = looked_at(fd);
  out.path = host_path;
  out.last = found;
  // A second name of a file, made in a directory of another user.
  if (out.fd >= 0 && S_ISREG(out.st.st_mode) && out.st.st_nlink > 1) {
    uid_t who = 0;
    out.error = owner(&who);
    if (out.error == 0 && !owner_is_trusted(who) && out.st.st_uid != who) {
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

SafeOpen DirectoryHandle::open_here(int flags) const {
  return open_name(kHere, flags, 0);
}

int DirectoryHandle::find(const PathName& name, std::string* found, bool* there) const {
  const OpenOne look = [&](const std::string& spelling, int* fd) {
    const int e = io_open_at(fd_, spelling, kPlaceOnly | O_NOFOLLOW | O_CLOEXEC, 0, fd);
    if (e == 0) io_close(*fd);  // only looked at
    return e == ELOOP ? 0 : e;  // a link, where a place cannot be opened without following it
  };
  int fd;
  const int e = find_in(fd_, name, look, &fd, found, listing());
  if (there != nullptr) *there = e == 0;
  return e == ENOENT ? 0 : e;  // a name for a new file
}

ListNames DirectoryHandle::listing() const {
  return [this](std::vector<std::string>* names) { return list(names); };
}

Directory directory_of(const PathNames& path, SafeOpen* failure) {
  if (path.ends_in_separator || path.names.empty()) return DirectoryHandle::open(path, failure);
  PathNames dir = path;
  dir.names.pop_back();
  return DirectoryHandle::open(dir, failure);
}

DirectoriesHeld::DirectoriesHeld() : outermost_(!held().active) {
  held().active = true;
}

DirectoriesHeld::~DirectoriesHeld() {
  if (!outermost_) return;
  held().active = false;
  held().directories.clear();
}
