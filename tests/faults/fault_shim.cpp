// SPDX-License-Identifier: MIT
// A preloaded library that watches the real binary's file operations from
// outside: it logs the operations on files under one directory and, when
// asked, kills the program just before the Nth of them. It is what sees
// that the binary's file calls are the file layer's seam's (the fault
// tests then fail, hold and kill the program through the seam alone), and
// what kills the binary part-way where only the binary runs (the Ansible
// collection's tests). The terminal, the libraries and every other file are
// left alone. Set in the environment:
//
//   ORVEK_FAULT_DIR     the directory whose files count (required)
//   ORVEK_FAULT_NTH     with ORVEK_FAULT_KILL=1, the operation (from 1) the
//                       process ends at once just before, as by a crash,
//                       with no chance to clean up (status 137, as after
//                       SIGKILL); 0 or unset: none
//   ORVEK_FAULT_REPORT  a file that gets, at the end, one line per
//                       operation seen: its name, "r" or "w" for a file
//                       open for reading or for writing (renames and
//                       unlinks count as writing), and the file's name, as
//                       in "open w /tmp/box/ORVEK.DAT"; the one the process
//                       was killed before is marked with a leading "*"
//
// The operations, by the name the report gives them: open (open, openat,
// creat), read, pread, write, pwrite, lseek, fsync, fdatasync, ftruncate,
// close, fstat, stat (stat, lstat and fstatat, which look a file up by its
// name), rename (rename, renameat), unlink (unlink, unlinkat), fchmod,
// fchown. Locks are not seen. The close of a directory is not counted: a
// descriptor opened on a directory (to sync it, or to lock it) is only
// ever read, and one opened only to name a place (O_PATH) not even that,
// so its close has nothing to lose and the program does not check it.
//
// One file, longer than most: a preloaded library is one unit, and most of
// it is the list of the calls it stands in for, a few lines each of one shape.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <string>

namespace {

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using LseekFn = off_t (*)(int, off_t, int);
using FstatFn = int (*)(int, struct stat*);
using StatFn = int (*)(const char*, struct stat*);
using FstatatFn = int (*)(int, const char*, struct stat*, int);
using FdFn = int (*)(int);
using TruncateFn = int (*)(int, off_t);
using RenameFn = int (*)(const char*, const char*);
using RenameatFn = int (*)(int, const char*, int, const char*);
using UnlinkFn = int (*)(const char*);
using UnlinkatFn = int (*)(int, const char*, int);
using FchmodFn = int (*)(int, mode_t);
using FchownFn = int (*)(int, uid_t, gid_t);

constexpr int kMaxFd = 4096;

struct Shim {
  bool active = false;
  std::string dir;   // with a trailing '/'
  long kill_at = 0;  // the operation to end the process before; 0: none
  std::string report;

  long seen = 0;
  std::string log;
  bool tracked[kMaxFd] = {};
  bool writable[kMaxFd] = {};
  bool directory[kMaxFd] = {};
  std::string names[kMaxFd];

  OpenFn open = nullptr;
  OpenFn open64 = nullptr;
  OpenatFn openat = nullptr;
  OpenatFn openat64 = nullptr;
  ReadFn read = nullptr;
  WriteFn write = nullptr;
  PreadFn pread = nullptr;
  PreadFn pread64 = nullptr;
  PwriteFn pwrite = nullptr;
  PwriteFn pwrite64 = nullptr;
  LseekFn lseek = nullptr;
  LseekFn lseek64 = nullptr;
  FstatFn fstat = nullptr;
  FstatFn fstat64 = nullptr;
  StatFn stat = nullptr;
  StatFn stat64 = nullptr;
  StatFn lstat = nullptr;
  StatFn lstat64 = nullptr;
  FstatatFn fstatat = nullptr;
  FstatatFn fstatat64 = nullptr;
  FdFn close = nullptr;
  FdFn fsync = nullptr;
  FdFn fdatasync = nullptr;
  TruncateFn ftruncate = nullptr;
  RenameFn rename = nullptr;
  RenameatFn renameat = nullptr;
  UnlinkFn unlink = nullptr;
  UnlinkatFn unlinkat = nullptr;
  FchmodFn fchmod = nullptr;
  FchownFn fchown = nullptr;
};

Shim& shim() {
  static Shim* s = [] {
    auto* n = new Shim;
    n->open = real<OpenFn>("open");
    n->open64 = real<OpenFn>("open64");
    n->openat = real<OpenatFn>("openat");
    n->openat64 = real<OpenatFn>("openat64");
    n->read = real<ReadFn>("read");
    n->write = real<WriteFn>("write");
    n->pread = real<PreadFn>("pread");
    n->pread64 = real<PreadFn>("pread64");
    n->pwrite = real<PwriteFn>("pwrite");
    n->pwrite64 = real<PwriteFn>("pwrite64");
    n->lseek = real<LseekFn>("lseek");
    n->lseek64 = real<LseekFn>("lseek64");
    n->fstat = real<FstatFn>("fstat");
    n->fstat64 = real<FstatFn>("fstat64");
    n->stat = real<StatFn>("stat");
    n->stat64 = real<StatFn>("stat64");
    n->lstat = real<StatFn>("lstat");
    n->lstat64 = real<StatFn>("lstat64");
    n->fstatat = real<FstatatFn>("fstatat");
    n->fstatat64 = real<FstatatFn>("fstatat64");
    n->close = real<FdFn>("close");
    n->fsync = real<FdFn>("fsync");
    n->fdatasync = real<FdFn>("fdatasync");
    n->ftruncate = real<TruncateFn>("ftruncate");
    n->rename = real<RenameFn>("rename");
    n->renameat = real<RenameatFn>("renameat");
    n->unlink = real<UnlinkFn>("unlink");
    n->unlinkat = real<UnlinkatFn>("unlinkat");
    n->fchmod = real<FchmodFn>("fchmod");
    n->fchown = real<FchownFn>("fchown");
    if (const char* d = getenv("ORVEK_FAULT_DIR")) {
      char resolved[PATH_MAX];
      if (realpath(d, resolved) != nullptr) {
        n->dir = resolved;
        n->dir += '/';
        n->active = true;
      }
    }
    const char* kill = getenv("ORVEK_FAULT_KILL");
    const char* nth = getenv("ORVEK_FAULT_NTH");
    if (kill != nullptr && strcmp(kill, "1") == 0 && nth != nullptr) n->kill_at = atol(nth);
    if (const char* v = getenv("ORVEK_FAULT_REPORT")) n->report = v;
    return n;
  }();
  return *s;
}

// The absolute form of a name as the caller gave it, without resolving
// links: enough to tell whether it lies in the sandbox.
std::string absolute(int dirfd, const char* path) {
  if (path == nullptr) return {};
  if (path[0] == '/') return path;
  std::string base;
  if (dirfd == AT_FDCWD) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return {};
    base = cwd;
  } else {
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return {};
    base.assign(target, static_cast<std::size_t>(n));
  }
  return base + "/" + path;
}

bool in_sandbox(const std::string& path) {
  const Shim& s = shim();
  return s.active && path.compare(0, s.dir.size(), s.dir) == 0;
}

bool tracked(int fd) {
  return fd >= 0 && fd < kMaxFd && shim().tracked[fd];
}

void write_report();

// Logs one operation. When the process is to end before it, that happens
// here.
void count(const char* op, bool writing, const std::string& name) {
  Shim& s = shim();
  const bool kill = s.kill_at > 0 && ++s.seen == s.kill_at;
  if (kill) s.log += '*';
  s.log.append(op).append(writing ? " w " : " r ").append(name).append("\n");
  if (kill) {
    write_report();
    _exit(128 + SIGKILL);
  }
}

// Logs an operation on a descriptor of the sandbox.
void count_fd(const char* op, int fd) {
  count(op, shim().writable[fd], shim().names[fd]);
}

void remember(int fd, const std::string& name, bool writing) {
  if (fd >= 0 && fd < kMaxFd) {
    shim().tracked[fd] = true;
    shim().writable[fd] = writing;
    struct stat st;
    // The real call: the library's own look is not one of the program's.
    shim().directory[fd] = shim().fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    shim().names[fd] = name;
  }
}

void forget(int fd) {
  if (fd >= 0 && fd < kMaxFd) shim().tracked[fd] = false;
}

mode_t mode_of(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

int do_open(int dirfd, const char* path, int flags, mode_t mode) {
  Shim& s = shim();
  const std::string name = absolute(dirfd, path);
  const bool watched = in_sandbox(name);
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (watched) count("open", writing, name);
  const int fd = dirfd == AT_FDCWD ? s.open(path, flags, mode) : s.openat(dirfd, path, flags, mode);
  if (watched && fd >= 0) remember(fd, name, writing);
  // One that only names a place (to look at it, or to open names in it)
  // has nothing to lose either: its close is not counted.
  if (watched && fd >= 0 && fd < kMaxFd && (flags & O_PATH) != 0) s.directory[fd] = true;
  return fd;
}

// A look at a file by its name.
int do_stat(int dirfd, const char* path, const std::function<int()>& call) {
  const std::string name = absolute(dirfd, path);
  if (in_sandbox(name)) count("stat", false, name);
  return call();
}

// An operation on a descriptor: logged when it is one of the sandbox's.
void seen_fd(const char* op, int fd) {
  if (tracked(fd)) count_fd(op, fd);
}

__attribute__((destructor)) void write_report() {
  Shim& s = shim();
  if (s.report.empty()) return;
  const int fd = s.open(s.report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const char* p = s.log.data();
  std::size_t left = s.log.size();
  while (left > 0) {
    const ssize_t n = s.write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  s.close(fd);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return do_open(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return do_open(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return do_open(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return do_open(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  return do_open(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

ssize_t read(int fd, void* buf, size_t n) {
  seen_fd("read", fd);
  return shim().read(fd, buf, n);
}

ssize_t write(int fd, const void* buf, size_t n) {
  seen_fd("write", fd);
  return shim().write(fd, buf, n);
}

ssize_t pread(int fd, void* buf, size_t n, off_t at) {
  seen_fd("pread", fd);
  return shim().pread(fd, buf, n, at);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t at) {
  seen_fd("pread", fd);
  return (shim().pread64 != nullptr ? shim().pread64 : shim().pread)(fd, buf, n, at);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  seen_fd("pwrite", fd);
  return shim().pwrite(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
  seen_fd("pwrite", fd);
  return (shim().pwrite64 != nullptr ? shim().pwrite64 : shim().pwrite)(fd, buf, n, at);
}

off_t lseek(int fd, off_t offset, int whence) {
  seen_fd("lseek", fd);
  return shim().lseek(fd, offset, whence);
}

off_t lseek64(int fd, off_t offset, int whence) {
  seen_fd("lseek", fd);
  return (shim().lseek64 != nullptr ? shim().lseek64 : shim().lseek)(fd, offset, whence);
}

int fstat(int fd, struct stat* st) {
  seen_fd("fstat", fd);
  return shim().fstat(fd, st);
}

int fstat64(int fd, struct stat64* st) {
  seen_fd("fstat", fd);
  FstatFn fn = shim().fstat64 != nullptr ? shim().fstat64 : shim().fstat;
  return fn(fd, reinterpret_cast<struct stat*>(st));
}

int stat(const char* path, struct stat* st) {
  return do_stat(AT_FDCWD, path, [&] { return shim().stat(path, st); });
}

int stat64(const char* path, struct stat64* st) {
  StatFn fn = shim().stat64 != nullptr ? shim().stat64 : shim().stat;
  return do_stat(AT_FDCWD, path, [&] { return fn(path, reinterpret_cast<struct stat*>(st)); });
}

int lstat(const char* path, struct stat* st) {
  return do_stat(AT_FDCWD, path, [&] { return shim().lstat(path, st); });
}

int lstat64(const char* path, struct stat64* st) {
  StatFn fn = shim().lstat64 != nullptr ? shim().lstat64 : shim().lstat;
  return do_stat(AT_FDCWD, path, [&] { return fn(path, reinterpret_cast<struct stat*>(st)); });
}

// Whether a name given with AT_EMPTY_PATH is the empty one. The C library
// declares the name never null, but a caller may still pass one: it is
// looked at here, where the compiler takes nothing for granted.
static bool names_nothing(const char* path) {
  return path != nullptr && path[0] == '\0';
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  // An empty name with AT_EMPTY_PATH looks at the descriptor itself.
  if ((flags & AT_EMPTY_PATH) != 0 && names_nothing(path)) {
    seen_fd("fstat", dirfd);
    return shim().fstatat(dirfd, path, st, flags);
  }
  return do_stat(dirfd, path, [&] { return shim().fstatat(dirfd, path, st, flags); });
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) {
  FstatatFn fn = shim().fstatat64 != nullptr ? shim().fstatat64 : shim().fstatat;
  auto call = [&] { return fn(dirfd, path, reinterpret_cast<struct stat*>(st), flags); };
  if ((flags & AT_EMPTY_PATH) != 0 && names_nothing(path)) {
    seen_fd("fstat", dirfd);
    return call();
  }
  return do_stat(dirfd, path, call);
}

int fsync(int fd) {
  seen_fd("fsync", fd);
  return shim().fsync(fd);
}

int fdatasync(int fd) {
  seen_fd("fdatasync", fd);
  return shim().fdatasync(fd);
}

int fchmod(int fd, mode_t mode) {
  seen_fd("fchmod", fd);
  return shim().fchmod(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
  seen_fd("fchown", fd);
  return shim().fchown(fd, owner, group);
}

int ftruncate(int fd, off_t length) {
  seen_fd("ftruncate", fd);
  return shim().ftruncate(fd, length);
}

int close(int fd) {
  Shim& s = shim();
  if (tracked(fd) && !s.directory[fd]) count_fd("close", fd);
  forget(fd);
  return s.close(fd);
}

int rename(const char* from, const char* to) {
  const std::string a = absolute(AT_FDCWD, from);
  const std::string b = absolute(AT_FDCWD, to);
  if (in_sandbox(a) || in_sandbox(b)) count("rename", true, a + " " + b);
  return shim().rename(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
  const std::string a = absolute(fromfd, from);
  const std::string b = absolute(tofd, to);
  if (in_sandbox(a) || in_sandbox(b)) count("rename", true, a + " " + b);
  return shim().renameat(fromfd, from, tofd, to);
}

int unlink(const char* path) {
  const std::string name = absolute(AT_FDCWD, path);
  if (in_sandbox(name)) count("unlink", true, name);
  return shim().unlink(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  const std::string name = absolute(dirfd, path);
  if (in_sandbox(name)) count("unlink", true, name);
  return shim().unlinkat(dirfd, path, flags);
}

}  // extern "C"
