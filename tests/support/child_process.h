// SPDX-License-Identifier: MIT
// Running part of a test in a child process: as another program sharing a
// file would, or as an ordinary user when the tests run as root (as they do
// in CI), so that file permissions apply to it.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

// Waits until process `pid` has `path` open and is asleep: waiting for it,
// in a blocking call or between two tries. True once it is; false after
// `timeout_ms` or when the process is gone.
inline bool wait_until_waiting_on(pid_t pid, const std::string& path, int timeout_ms = 10000) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(path, ec);
  const fs::path proc = "/proc/" + std::to_string(pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat(proc / "stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The state follows the command's name, which is in parentheses.
    const auto close = line.rfind(')');
    const bool asleep =
        close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
    bool open = false;
    for (fs::directory_iterator fd(proc / "fd", ec), end; asleep && !ec && fd != end;
         fd.increment(ec)) {
      open = open || fs::read_symlink(fd->path(), ec) == file;
    }
    if (asleep && open) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Runs `body` in a forked child; its result (0-255) is the child's exit
// status, returned here once the child has ended; -1 if it did not end
// normally. With `unprivileged`, a child of root first becomes the user
// and group 65534 (nobody), or ends with 254 if it cannot.
inline int run_in_child(const std::function<int()>& body, bool unprivileged = false) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(254);
    }
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child started now that runs `body` while the test goes on; wait()
// gives its result as run_in_child does.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body) {
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) ::_exit(body() & 0xFF);
  }
  ~ChildProcess() { wait(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  pid_t pid() const { return pid_; }
  int wait() {
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0) {
      }
      result_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    return result_;
  }

 private:
  pid_t pid_ = -1;
  int result_ = -1;
};

// A one-way signal between processes: the child says "ready", the parent
// waits for it (or the other way round).
class Handshake {
 public:
  Handshake() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Handshake() {
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  Handshake(const Handshake&) = delete;
  Handshake& operator=(const Handshake&) = delete;
  void tell() {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(fds_[1], &b, 1);
  }
  // True once told; false when every writer has gone without telling.
  bool await() {
    char b;
    return ::read(fds_[0], &b, 1) == 1;
  }

 private:
  int fds_[2] = {-1, -1};
};

enum class LockKind {
  Record,        // an fcntl write lock on a whole file, as another node takes
  SharedRecord,  // an fcntl read lock on a whole file, as a node reading it takes
  Directory,     // an flock on a directory, as another installer takes
};

// How long another process holds a lock.
enum class LockHold {
  UntilReleased,   // until release() or the end of the scope
  UntilWaitedFor,  // until this process waits for it (then let go within the wait)
};

// A lock held by another process on `path` from construction on.
class HeldLock {
 public:
  HeldLock(const std::string& path, LockKind kind, LockHold hold = LockHold::UntilReleased)
      : child_([this, path, kind, hold, waiter = ::getpid()] {
          if (!take(path, kind)) return 1;
          locked_.tell();
          if (hold == LockHold::UntilWaitedFor) return wait_until_waiting_on(waiter, path) ? 0 : 2;
          release_.await();
          return 0;
        }) {
    locked_.await();
  }
  ~HeldLock() {
    release();
    child_.wait();
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void release() { release_.tell(); }

 private:
  static bool take(const std::string& path, LockKind kind) {
    if (kind == LockKind::Directory) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
      return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    }
    const bool shared = kind == LockKind::SharedRecord;
    const int fd = ::open(path.c_str(), shared ? O_RDONLY : O_RDWR);
    struct flock lock {};
    lock.l_type = shared ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fd >= 0 && ::fcntl(fd, F_SETLKW, &lock) == 0;
  }

  Handshake locked_;
  Handshake release_;
  ChildProcess child_;
};
