// SPDX-License-Identifier: MIT
#include "support/program_end.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "process/cleanup.h"
#include "process/program_exit.h"

int end_status(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& e) {
    // As main would: whatever was registered is put back, then the end is
    // told (a runtime error's lines).
    cleanup_run();
    report_program_end(e);
    return e.status;
  }
  return -1;
}

int quiet_end_status(const std::function<void()>& body) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = end_status(body);
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  return status;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::runtime_error("getrlimit failed");
  // Past the limit a write is cut short; the signal it also raises is ignored.
  previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved_;
  small.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, previous_handler_);
}
