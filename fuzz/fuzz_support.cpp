// SPDX-License-Identifier: MIT
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A scratch directory, raw POSIX file access and one way to fail: a failed open or write ends in
// broken(), and so in abort(). g_dir stays empty until enter_work_dir() has succeeded, so it
// serves both as the once-only flag and as the path the exit handler clears.
std::string g_dir;

void remove_work_dir() {
  if (DIR* d = ::opendir(g_dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((g_dir + "/" + name).c_str());
    }
    ::closedir(d);
  }
  ::rmdir(g_dir.c_str());
}

}  // namespace

void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  // abort() runs no atexit handlers, so the scratch directory outlives a broken invariant.
  std::abort();
}

void enter_work_dir() {
  if (!g_dir.empty()) return;
  char pattern[] = "/tmp/orvek-fuzz-XXXXXX";
  // mkdtemp writes the chosen name over the X's, hence a local array and not a pointer to a
  // literal.
  if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) broken("no temporary directory");
  g_dir = pattern;
  std::atexit(remove_work_dir);
}

void put_file(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) broken("cannot write a test file");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than it was given; the loop goes on from `done`.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) broken("cannot write a test file");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string get_file(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) broken("a test file is gone");
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

bool file_present(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}
