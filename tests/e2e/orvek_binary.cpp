// SPDX-License-Identifier: MIT
#include "e2e/orvek_binary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/build_paths.h"

namespace {

// True when a user other than root and the file's owner may run the file at
// `path`: every directory on the way may be searched by others, and the file
// run by them (the tests' ordinary user is 65534, who owns none of it).
bool others_may_run(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  for (std::string dir = path.substr(0, path.rfind('/')); !dir.empty();
       dir = dir.substr(0, dir.rfind('/'))) {
    if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// A second name of the binary (or a copy, on another file system) in a
// directory of its own under TMPDIR that others may search, removed when
// the process that made it ends.
class ReachableCopy {
 public:
  explicit ReachableCopy(const std::string& binary) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvek-binary.XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr || ::chmod(dir.c_str(), 0755) != 0) {
      throw std::runtime_error("cannot make a directory for the binary under " + dir);
    }
    dir_ = dir;
    path_ = dir + "/orvek-install";
    if (::link(binary.c_str(), path_.c_str()) != 0) {
      std::ifstream in(binary, std::ios::binary);
      std::ofstream out(path_, std::ios::binary);
      out << in.rdbuf();
      out.close();
      if (!in || !out || ::chmod(path_.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot copy " + binary + " to " + path_);
      }
    }
  }
  ~ReachableCopy() {
    if (::getpid() != maker_) return;  // a forked child leaves the parent's copy
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;
  const std::string& path() const { return path_; }

 private:
  pid_t maker_ = ::getpid();
  std::string dir_, path_;
};

}  // namespace

std::string orvek_binary() {
  // Root's tests run the binary as another user too: in a tree that user
  // cannot reach (a clone under /root, mode 0700) they run a copy of it
  // that they can. Decided once, as the program starts (below): a child
  // that has become the other user asks too, and could no longer make it.
  static const bool reachable = ::geteuid() != 0 || others_may_run(kInstallerPath);
  if (reachable) return kInstallerPath;
  static const ReachableCopy copy(kInstallerPath);
  return copy.path();
}

namespace {
[[maybe_unused]] const std::string decided_at_start = orvek_binary();
}  // namespace
