// SPDX-License-Identifier: MIT
// The one seam between the file layer and the host: every call the layer
// makes on a file, a directory or a lock goes through the Disk in use, and
// nothing else in the layer calls the host's file functions. The host's
// Disk makes each call once and returns what the host returns, errno set
// on a failure; the rules for interrupted calls and for short reads and
// writes are the layer's own (disk_io), written once above this.
//
// Tests put another Disk in the host's place while a DiskInUse lives: a
// fake, or a wrapper that fails chosen calls (derive from HostDisk and
// override those).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

class Disk {
 public:
  virtual ~Disk() = default;

  // A name opened in the directory `dir` is open on. The layer names no
  // path from the current directory but "." and "/", the two places every
  // walk starts from (files/directory_handle.h).
  virtual int openat(int dir, const char* path, int flags, mode_t mode) = 0;
  // The file a descriptor that only names it (O_PATH) is open on, opened
  // again with `flags`: never through its name, which may lead elsewhere
  // by now.
  virtual int reopen(int fd, int flags) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t read(int fd, void* buf, std::size_t n) = 0;
  virtual ssize_t pread(int fd, void* buf, std::size_t n, off_t at) = 0;
  virtual ssize_t write(int fd, const void* buf, std::size_t n) = 0;
  virtual ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t at) = 0;
  virtual int fsync(int fd) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual off_t lseek(int fd, off_t offset, int whence) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  // Names in the directory `dir` is open on.
  virtual int renameat(int dir, const char* from, const char* to) = 0;
  virtual int unlinkat(int dir, const char* path) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  // Whether the running user (its effective ids) may use the open file or
  // directory as `mode` asks (W_OK ...), the file system's being read-only
  // included (EROFS): asked of what is open, opening nothing more.
  virtual int faccess(int fd, int mode) = 0;
  // The descriptor's status flags (fcntl F_GETFL and F_SETFL).
  virtual int get_flags(int fd) = 0;
  virtual int set_flags(int fd, int flags) = 0;
  // A POSIX record lock over the whole file, however far it grows (fcntl
  // F_SETLK, not waiting): exclusive, or shared.
  virtual int lock_record(int fd, bool exclusive) = 0;
  // An exclusive flock, not waiting.
  virtual int lock_flock(int fd) = 0;
  // The names the directory `dir` is open on holds (AT_FDCWD: the current
  // one), "." and ".." among them: 0, or -1 with errno set.
  virtual int list_at(int dir, std::vector<std::string>* names) = 0;
};

// The host's own calls.
class HostDisk : public Disk {
 public:
  int openat(int dir, const char* path, int flags, mode_t mode) override;
  int reopen(int fd, int flags) override;
  int close(int fd) override;
  ssize_t read(int fd, void* buf, std::size_t n) override;
  ssize_t pread(int fd, void* buf, std::size_t n, off_t at) override;
  ssize_t write(int fd, const void* buf, std::size_t n) override;
  ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t at) override;
  int fsync(int fd) override;
  int ftruncate(int fd, off_t length) override;
  off_t lseek(int fd, off_t offset, int whence) override;
  int fstat(int fd, struct stat* st) override;
  int renameat(int dir, const char* from, const char* to) override;
  int unlinkat(int dir, const char* path) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int faccess(int fd, int mode) override;
  int get_flags(int fd) override;
  int set_flags(int fd, int flags) override;
  int lock_record(int fd, bool exclusive) override;
  int lock_flock(int fd) override;
  int list_at(int dir, std::vector<std::string>* names) override;
};

// The Disk the file layer uses: the host's, unless a DiskInUse says otherwise.
Disk& disk();

// Puts `replacement` in the place of the disk in use while it lives.
class DiskInUse {
 public:
  explicit DiskInUse(Disk& replacement);
  ~DiskInUse();
  DiskInUse(const DiskInUse&) = delete;
  DiskInUse& operator=(const DiskInUse&) = delete;

 private:
  Disk* previous_;
};
