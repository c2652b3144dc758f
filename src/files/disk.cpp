// SPDX-License-Identifier: MIT
#include "files/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Null means the host's own disk; the pointer is not owned, so a replacement must outlive its
// DiskInUse.
Disk* in_use = nullptr;

}  // namespace

int HostDisk::openat(int dir, const char* path, int flags, mode_t mode) {
  return ::openat(dir, path, flags, mode);
}

int HostDisk::reopen(int fd, int flags) {
  // The descriptor's entry in /proc leads to the very file it is open on.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::openat(AT_FDCWD, self.c_str(), flags);
}

int HostDisk::close(int fd) {
  return ::close(fd);
}

ssize_t HostDisk::read(int fd, void* buf, std::size_t n) {
  return ::read(fd, buf, n);
}

ssize_t HostDisk::pread(int fd, void* buf, std::size_t n, off_t at) {
  return ::pread(fd, buf, n, at);
}

ssize_t HostDisk::write(int fd, const void* buf, std::size_t n) {
  return ::write(fd, buf, n);
}

ssize_t HostDisk::pwrite(int fd, const void* buf, std::size_t n, off_t at) {
  return ::pwrite(fd, buf, n, at);
}

int HostDisk::fsync(int fd) {
  return ::fsync(fd);
}

int HostDisk::ftruncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}

off_t HostDisk::lseek(int fd, off_t offset, int whence) {
  return ::lseek(fd, offset, whence);
}

int HostDisk::fstat(int fd, struct stat* st) {
  return ::fstat(fd, st);
}

int HostDisk::renameat(int dir, const char* from, const char* to) {
  return ::renameat(dir, from, dir, to);
}

// Flags of 0 remove a file name, not a directory.
int HostDisk::unlinkat(int dir, const char* path) {
  return ::unlinkat(dir, path, 0);
}

int HostDisk::fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}

int HostDisk::fchown(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}

int HostDisk::faccess(int fd, int mode) {
  if (::faccessat(fd, "", mode, AT_EMPTY_PATH | AT_EACCESS) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A kernel without faccessat2: the descriptor's name in /proc leads to
  // the very file.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::faccessat(AT_FDCWD, self.c_str(), mode, AT_EACCESS);
}

int HostDisk::get_flags(int fd) {
  return ::fcntl(fd, F_GETFL);
}

// F_SETFL replaces the status flags as a set, so the caller passes the current ones with its
// change applied.
int HostDisk::set_flags(int fd, int flags) {
  return ::fcntl(fd, F_SETFL, flags);
}

int HostDisk::lock_record(int fd, bool exclusive) {
  struct flock lock {};
  // An exclusive record lock needs a descriptor open for writing, a shared one a descriptor open
  // for reading.
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far the file grows
  return ::fcntl(fd, F_SETLK, &lock);
}

int HostDisk::lock_flock(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB);
}

int HostDisk::list_at(int dir, std::vector<std::string>* names) {
  // The descriptor may only name the place (O_PATH): the listing reads
  // the directory through one of its own.
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int e = 0;
#if defined(__linux__) && defined(__GLIBC__)
  // The entries read straight into a buffer of this call's own, with none
  // of the looks opendir makes first.
  alignas(8) char buf[32 * 1024];
  for (;;) {
    const ssize_t n = ::getdents64(fd, buf, sizeof buf);
    if (n <= 0) {
      e = n < 0 ? errno : 0;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buf + at);
      names->emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  ::close(fd);
#else
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(d)) names->emplace_back(entry->d_name);
  e = errno;  // readdir sets it only on a failure
  ::closedir(d);
#endif
  errno = e;
  return e == 0 ? 0 : -1;
}

Disk& disk() {
  static HostDisk host;
  return in_use != nullptr ? *in_use : host;
}

DiskInUse::DiskInUse(Disk& replacement) : previous_(in_use) {
  in_use = &replacement;
}

// Nested replacements must end in reverse order, or the pointer goes back to the wrong disk.
DiskInUse::~DiskInUse() {
  in_use = previous_;
}
