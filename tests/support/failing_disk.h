// SPDX-License-Identifier: MIT
// A disk for tests that fails chosen calls of the file layer and makes
// every other one on the host: from the `nth` call of one kind on, `times`
// calls in a row fail with `error`. With error 0 a chosen write stores half
// of its bytes instead, as on a disk that has just filled up.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include "files/disk.h"

class FailingDisk : public HostDisk {
 public:
  // `call` is a name of the seam's: "open", "read", "pread", "write",
  // "pwrite", "fsync", "ftruncate", "lseek", "fstat", "rename", "unlink",
  // "close", "fchmod", "list" (an openat and a reopen count as an open, a
  // renameat and an unlinkat as a rename and an unlink).
  FailingDisk(std::string call, int error, int nth = 1, int times = 1)
      : call_(std::move(call)), error_(error), nth_(nth), times_(times) {}

  // How many calls of that kind the layer made.
  int seen(const std::string& call) const {
    const auto it = seen_.find(call);
    return it == seen_.end() ? 0 : it->second;
  }
  // How many calls were failed.
  int failed() const { return failed_; }
  // Called just before the first chosen call fails: another program acting
  // at that instant (appending a line without the lock, say).
  std::function<void()> before_failing;

  int openat(int dir, const char* path, int flags, mode_t mode) override {
    return due("open") ? fail() : HostDisk::openat(dir, path, flags, mode);
  }
  int reopen(int fd, int flags) override {
    return due("open") ? fail() : HostDisk::reopen(fd, flags);
  }
  int close(int fd) override {
    if (due("close")) {
      HostDisk::close(fd);  // a failed close has let go all the same
      return fail();
    }
    return HostDisk::close(fd);
  }
  ssize_t read(int fd, void* buf, std::size_t n) override {
    return due("read") ? fail() : HostDisk::read(fd, buf, n);
  }
  ssize_t pread(int fd, void* buf, std::size_t n, off_t at) override {
    return due("pread") ? fail() : HostDisk::pread(fd, buf, n, at);
  }
  ssize_t write(int fd, const void* buf, std::size_t n) override {
    if (!due("write")) return HostDisk::write(fd, buf, n);
    return error_ == 0 ? HostDisk::write(fd, buf, n / 2) : fail();
  }
  ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t at) override {
    if (!due("pwrite")) return HostDisk::pwrite(fd, buf, n, at);
    return error_ == 0 ? HostDisk::pwrite(fd, buf, n / 2, at) : fail();
  }
  int fsync(int fd) override { return due("fsync") ? fail() : HostDisk::fsync(fd); }
  int ftruncate(int fd, off_t length) override {
    return due("ftruncate") ? fail() : HostDisk::ftruncate(fd, length);
  }
  off_t lseek(int fd, off_t offset, int whence) override {
    return due("lseek") ? fail() : HostDisk::lseek(fd, offset, whence);
  }
  int fstat(int fd, struct stat* st) override {
    return due("fstat") ? fail() : HostDisk::fstat(fd, st);
  }
  int renameat(int dir, const char* from, const char* to) override {
    return due("rename") ? fail() : HostDisk::renameat(dir, from, to);
  }
  int unlinkat(int dir, const char* path) override {
    return due("unlink") ? fail() : HostDisk::unlinkat(dir, path);
  }
  int fchmod(int fd, mode_t mode) override {
    return due("fchmod") ? fail() : HostDisk::fchmod(fd, mode);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    return due("fchown") ? fail() : HostDisk::fchown(fd, owner, group);
  }
  int list_at(int dir, std::vector<std::string>* names) override {
    return due("list") ? fail() : HostDisk::list_at(dir, names);
  }

 private:
  bool due(const char* call) {
    const int n = ++seen_[call];
    const bool chosen = call == call_ && n >= nth_ && n < nth_ + times_;
    if (chosen && failed_ == 0 && before_failing) before_failing();
    failed_ += chosen;
    return chosen;
  }
  int fail() const {
    errno = error_;
    return -1;
  }

  std::string call_;
  int error_;
  int nth_;
  int times_;
  std::map<std::string, int> seen_;
  int failed_ = 0;
};
