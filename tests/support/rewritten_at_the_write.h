// SPDX-License-Identifier: MIT
// A disk on which another program rewrites a file without a lock, to
// `text`, at the instant the program's first write to that file is made:
// in place, or, `renamed_over`, as editors and sed -i do, a new file
// renamed over its name.
#pragma once

#include <stdio.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <utility>

#include "files/disk.h"
#include "support/temp_dir.h"

class RewrittenAtTheWrite : public HostDisk {
 public:
  RewrittenAtTheWrite(std::string path, std::string text, bool renamed_over = false)
      : path_(std::move(path)), text_(std::move(text)), renamed_over_(renamed_over) {
    struct stat st {};
    ::stat(path_.c_str(), &st);
    ino_ = st.st_ino;
  }
  ssize_t write(int fd, const void* buf, std::size_t n) override {
    struct stat st {};
    if (!done_ && ::fstat(fd, &st) == 0 && st.st_ino == ino_) {
      done_ = true;
      if (renamed_over_) {
        write_file(path_ + ".new", text_);
        ::rename((path_ + ".new").c_str(), path_.c_str());
      } else {
        write_file(path_, text_);  // truncates and writes, as a plain rewrite does
      }
    }
    return HostDisk::write(fd, buf, n);
  }
  bool done() const { return done_; }

 private:
  std::string path_;
  std::string text_;
  bool renamed_over_;
  ino_t ino_ = 0;
  bool done_ = false;
};
