// SPDX-License-Identifier: MIT
// What a test counted of its checks, in the program's own terms ("runs",
// "runs_failing_pread", "terminal_types" ...), recorded as properties of
// the running test (GoogleTest's RecordProperty) and printed as one line
// each, "[ FIGURE ] GROUP.KEY=VALUE", which the test runner keeps among
// the test's results (ctest --output-junit). tests/sum_figures.py adds the
// lines of a whole run up: counts summed, sets of words joined. A figure
// that must be 0 is no figure: it is an assertion.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The mark that starts a figure's line.
inline constexpr std::string_view kFigureMark = "[ FIGURE ] ";

// A count of the running test (or, outside a test, of the whole program).
void record_figure(std::string_view group, std::string_view key, long long n);
// A set of words (TERM values, say), each shown escaped: a byte that is not
// printable ASCII, a space or a backslash becomes \xHH.
void record_words(std::string_view group, std::string_view key,
                  const std::vector<std::string>& words);

// Runs `record` once the program's tests have ended: for figures counted
// across the tests of a program rather than by one of them. Called once,
// at namespace scope, before the tests run.
bool record_figures_at_end(std::function<void()> record);
