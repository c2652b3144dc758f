// Puts the terminal back on every way out of the screens: a confirmed quit,
// a runtime error, Ctrl-C, a signal, or an exception on its way out.
#pragma once

#include "runtime/console.h"

class ConsoleGuard {
 public:
  ConsoleGuard() = default;
  ~ConsoleGuard() { console_stop(); }
  ConsoleGuard(const ConsoleGuard&) = delete;
  ConsoleGuard& operator=(const ConsoleGuard&) = delete;
};
