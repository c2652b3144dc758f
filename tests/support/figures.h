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

// The figures' older form, key=value lines kept in files of their own, for
// the programs not yet moved to the test's own results.
struct Figure {
  std::string key;    // "runs"
  std::string value;  // a count, or words separated by spaces
};

Figure count_figure(std::string key, long long n);
// A set of words (TERM values, say), each shown escaped: a byte that is not
// printable ASCII, a space or a backslash becomes \xHH.
Figure words_figure(std::string key, const std::vector<std::string>& words);

// "GROUP.KEY=VALUE" lines, one for each figure.
std::string figure_lines(std::string_view group, const std::vector<Figure>& figures);

// When the program's tests end, `figures()` is printed as lines of `group`
// and appended, in one write, to GROUP.lines in the directory the test run
// names in ORVEK_FIGURES_DIR (nothing is kept when it names none). Called
// once, at namespace scope, before the tests run.
bool keep_figures_at_end(std::string group, std::function<std::vector<Figure>()> figures);

// Prints `figures` as lines of `group` and appends them at once, in one
// write, as keep_figures_at_end does at the end: for a test that counts
// figures of its own.
void keep_figures_now(std::string_view group, const std::vector<Figure>& figures);
