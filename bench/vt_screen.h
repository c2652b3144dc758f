// SPDX-License-Identifier: MIT
// What a terminal shows after a byte stream, as one comparable string.
#pragma once

#include <string>

class VtScreen {
 public:
  VtScreen(int rows, int cols);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(const std::string& bytes);
  // Each row's text with a colour mark before every change of foreground
  // (blanks carry no colour), then the cursor position.
  std::string signature() const;
  // The rows' plain text, one line per row.
  std::string text() const;
  // What the terminal sends for the Down key in the modes the program has
  // set (application cursor keys or not).
  std::string down_key();

 private:
  struct VTerm* vt_;
  int rows_;
  int cols_;
};
