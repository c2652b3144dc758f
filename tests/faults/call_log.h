// SPDX-License-Identifier: MIT
// The record of a run's file calls, one line each, as the seam's log and
// the preloaded library's report both write it: "CALL w NAME" or
// "CALL r NAME" (w: on a file open for writing, or one that changes a
// name), with a leading '*' on the chosen call (the one failed or held,
// or the run killed just before it).
#pragma once

#include <sstream>
#include <string>
#include <vector>

struct LoggedCall {
  std::string call;      // the call's name
  bool writing = false;  // on a file open for writing, or one that changes a name
  std::string name;      // the file's absolute name, links not resolved
  bool failed = false;   // the chosen call
};

inline std::vector<LoggedCall> parse_call_log(const std::string& text) {
  std::vector<LoggedCall> calls;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    LoggedCall c;
    if (!line.empty() && line[0] == '*') {
      c.failed = true;
      line.erase(0, 1);
    }
    const auto a = line.find(' ');
    if (a == std::string::npos || a + 3 > line.size()) continue;
    c.call = line.substr(0, a);
    c.writing = line[a + 1] == 'w';
    c.name = line.substr(a + 3);
    calls.push_back(c);
  }
  return calls;
}
