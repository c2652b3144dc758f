#include "files/safe_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/disk_io.h"
#include "files/file_failure.h"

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

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> names;
  std::string current;
  for (const char c : path) {
    if (c != '/') {
      current.push_back(c);
    } else if (!current.empty()) {
      names.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) names.push_back(std::move(current));
  return names;
}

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

// Walks to the directory holding the last name of `path`; that name in *last.
int walk_to_parent(const std::string& path, Place& place, std::string* last) {
  std::vector<std::string> names = components(path);
  if (!path.empty() && path[0] == '/') {
    int root;
    if (const int e = io_open_at(AT_FDCWD, "/", kDirectory, 0, &root); e != 0) return e;
    place.reset(root);
  }
  *last = names.empty() ? "." : names.back();
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    int next;
    int e = io_open_at(place.fd(), names[i], kDirectory | O_NOFOLLOW, 0, &next);
    if (e == ENOTDIR || e == ELOOP) {
      bool link = false;
      e = is_link(place.fd(), names[i], &link);
      if (e == 0)
        e = link ? follow_link(place.fd(), names[i], kDirectory, 0, true, &next) : ENOTDIR;
    }
    if (e != 0) return e;
    place.reset(next);
  }
  return 0;
}

// The directory holding `path`'s last name, and that name, or the failure.
SafeOpen walked(const std::string& path, Place& place, std::string* last) {
  SafeOpen out;
  out.error = path.empty() ? ENOENT : walk_to_parent(path, place, last);
  if (out.error != 0 && !path.empty()) out.stage = OpenStage::Directory;
  return out;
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

SafeOpen safe_open(const std::string& path, int flags, mode_t mode) {
  Place place;
  std::string last;
  SafeOpen out = walked(path, place, &last);  // an empty name: ENOENT, as the host answers
  if (out.error != 0) return out;
  int fd;
  out.error = io_open_at(place.fd(), last, flags | O_NOFOLLOW, mode, &fd);
  if (out.error == ELOOP) out.error = follow_link(place.fd(), last, flags, mode, false, &fd);
  if (out.error != 0) return out;
  out = looked_at(fd);
  // A second name of a file, made in a directory of another user.
  if (out.fd >= 0 && S_ISREG(out.st.st_mode) && out.st.st_nlink > 1) {
    uid_t owner = 0;
    out.error = owner_of(place.fd(), &owner);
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

SafeOpen safe_open_directory_of(const std::string& path) {
  Place place;
  std::string last;
  SafeOpen out = walked(path, place, &last);
  if (out.error != 0) return out;
  int fd;
  if ((out.error = io_open_at(place.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &fd)) != 0) {
    out.stage = OpenStage::Directory;
    return out;
  }
  return looked_at(fd);
}
