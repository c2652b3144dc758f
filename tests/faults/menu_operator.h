// SPDX-License-Identifier: MIT
// The operator at the keyboard who drives the screens in the fault tests,
// both in-process (seam_run.cpp) and at the real binary in a
// pseudo-terminal (binary_run.cpp): given what the screen shows, its rows
// and its cursor, the operator says which keys come next. What is typed
// depends on what is shown, so a directory asked for again after a miss is
// answered again, as a person would.
#pragma once

#include <string>
#include <vector>

// What the operator does at the screens.
enum class Operator {
  Configure,  // C, L lord, M module, S sysop, B bbs, Q; then Q Y
  Install,    // I (a key if it is refused); then Q Y
};

// The screen as the operator sees it: its rows (1-based, trailing blanks
// trimmed) and where the cursor stands (1-based).
struct ShownScreen {
  std::vector<std::string> rows;
  int cursor_col = 0;
  int cursor_row = 0;

  // Row `r`, empty beyond the screen.
  const std::string& row(int r) const;
  bool cursor_at(int col, int r) const { return cursor_col == col && cursor_row == r; }
};

class MenuOperator {
 public:
  // A Configure operator types these directories, `sysop` and `bbs`.
  MenuOperator(Operator who, std::string lord_dir, std::string module_dir, std::string sysop,
               std::string bbs);

  // The keys for `screen` as it stands; empty when it is not one the
  // operator knows.
  std::string keys_for(const ShownScreen& screen);
  // Whether keys_for would have keys for `screen`, asked without its
  // answer counting.
  bool knows(const ShownScreen& screen) const;

  // Times a directory was asked for again, or "run CONFIG first" was shown.
  int misses_shown() const { return misses_shown_; }

 private:
  Operator who_;
  std::string lord_dir_, module_dir_, sysop_, bbs_;
  int next_field_ = 0;
  int menu_visits_ = 0;
  std::string last_prompt_;
  int misses_shown_ = 0;
};
