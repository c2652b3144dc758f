#include "e2e/figures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

void Figures::terminal_tried(const std::string& term) {
  ++runs_;
  if ((" " + terms_ + " ").find(" " + term + " ") == std::string::npos) {
    terms_ += terms_.empty() ? term : " " + term;
  }
}

std::string Figures::summary() const {
  int distinct = terms_.empty() ? 0 : 1;
  for (char c : terms_) distinct += c == ' ';
  return "end-to-end: " + std::to_string(runs_) + " runs in " + std::to_string(distinct) +
         " terminal types (" + terms_ + "), " + std::to_string(signals_) + " signals delivered, " +
         std::to_string(ends_) + " ends observed, " + std::to_string(raw_checks_) +
         " raw-output checks";
}

Figures& figures() {
  static Figures f;
  return f;
}

namespace {

class FiguresPrinter : public testing::Environment {
 public:
  // Also kept in a file beside the build, since the test runner shows a
  // passing test's output only when asked. Appended: the cases may run in
  // processes of their own, side by side, and the test run sums their lines
  // when it ends.
  void TearDown() override {
    const std::string line = figures().summary();
    std::printf("%s\n", line.c_str());
    std::ofstream(ORVEK_FIGURES_FILE, std::ios::app) << line << '\n';
  }
};

[[maybe_unused]] testing::Environment* const printer =
    testing::AddGlobalTestEnvironment(new FiguresPrinter);

}  // namespace
