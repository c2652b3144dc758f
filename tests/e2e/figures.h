// SPDX-License-Identifier: MIT
// What the end-to-end suite did: runs of the real binary and the terminal
// types they ran in, signals sent, ends seen and raw-output checks, kept as
// the figures of group "e2e" when the program ends.
#pragma once

#include <string>
#include <vector>

class Figures {
 public:
  void terminal_tried(const std::string& term);
  void signal_delivered() { ++signals_; }
  void end_observed() { ++ends_; }
  void raw_check_done() { ++raw_checks_; }

  int runs() const { return runs_; }
  const std::vector<std::string>& terminal_types() const { return terms_; }
  int signals() const { return signals_; }
  int ends() const { return ends_; }
  int raw_checks() const { return raw_checks_; }

 private:
  std::vector<std::string> terms_;  // distinct TERM values, in the order first tried
  int runs_ = 0, signals_ = 0, ends_ = 0, raw_checks_ = 0;
};

Figures& figures();
