// SPDX-License-Identifier: MIT
// Observing the program's ends in-process: a failed file operation, a
// break or a quit throws ProgramExit instead of exiting.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <functional>

// The status `body` ends the program with, or -1 when it returns.
int end_status(const std::function<void()>& body);
// The same, keeping what the end prints (the runtime error line and its
// explanation) out of the test's output.
int quiet_end_status(const std::function<void()>& body);

// Caps the size of files this process writes while it lives, so that a
// write fails part-way as it does on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_;
  void (*previous_handler_)(int);
};
