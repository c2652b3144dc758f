// SPDX-License-Identifier: MIT
// Another program sharing LORD's files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

// Appends `line` to a file, with or without first taking the whole-file
// lock the way other Unix programs sharing it do (waiting for it as long
// as it takes).
inline void append_as_another_program(const std::string& path, const std::string& line,
                                      bool take_lock) {
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  if (take_lock) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLKW, &lock), 0);
  }
  ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ::close(fd);
}
