// What a test program counted of its checks, in the program's own terms
// ("runs", "faults_injected", "terminal_types" ...), kept as key=value lines
// for the summary of the test run. The cases of a program may each run in a
// process of its own: every process appends its lines to the program's file
// of figures, and tests/sum_figures.py adds them up, counts summed and sets
// of words joined.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
