// What the end-to-end suite did, printed as one line when it ends.
#pragma once

#include <string>

class Figures {
 public:
  void terminal_tried(const std::string& term);
  void signal_delivered() { ++signals_; }
  void end_observed() { ++ends_; }
  void raw_check_done() { ++raw_checks_; }
  std::string summary() const;

 private:
  std::string terms_;  // distinct TERM values, space-separated
  int runs_ = 0, signals_ = 0, ends_ = 0, raw_checks_ = 0;
};

Figures& figures();
