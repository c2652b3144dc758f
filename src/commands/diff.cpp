#include "commands/diff.h"

#include <algorithm>
#include <vector>

#include "commands/report.h"

namespace {

constexpr std::size_t kContext = 3;
// Past this many line pairs the changed middle is shown as one block taken
// away and one put in, rather than matched line by line.
constexpr std::size_t kMostPairs = 4'000'000;

std::vector<std::string_view> split_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const auto lf = bytes.find('\n');
    const std::size_t n = lf == std::string_view::npos ? bytes.size() : lf + 1;
    lines.push_back(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
  return lines;
}

enum class Edit : char { Keep = ' ', Remove = '-', Add = '+' };

struct Step {
  Edit edit;
  std::string_view line;
};

// The steps that turn lines a into lines b: the common start and end kept,
// the middle matched through its longest common subsequence.
std::vector<Step> edit_script(const std::vector<std::string_view>& a,
                              const std::vector<std::string_view>& b) {
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  const std::size_t n = a.size() - head - tail;
  const std::size_t m = b.size() - head - tail;

  std::vector<Step> steps;
  for (std::size_t i = 0; i < head; ++i) steps.push_back({Edit::Keep, a[i]});
  if (n > 0 && m > 0 && n * m <= kMostPairs) {
    // common[i][j]: the longest common subsequence of a[head+i..] and b[head+j..].
    std::vector<std::uint32_t> common((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
      return common[i * (m + 1) + j];
    };
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t j = m; j-- > 0;) {
        at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1
                                              : std::max(at(i + 1, j), at(i, j + 1));
      }
    }
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && a[head + i] == b[head + j]) {
        steps.push_back({Edit::Keep, a[head + i]});
        ++i;
        ++j;
      } else if (j == m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
        steps.push_back({Edit::Remove, a[head + i++]});
      } else {
        steps.push_back({Edit::Add, b[head + j++]});
      }
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) steps.push_back({Edit::Remove, a[head + i]});
    for (std::size_t j = 0; j < m; ++j) steps.push_back({Edit::Add, b[head + j]});
  }
  for (std::size_t i = a.size() - tail; i < a.size(); ++i) steps.push_back({Edit::Keep, a[i]});
  return steps;
}

// "-3,2" or "+7": where a hunk starts on one side and how many lines it
// has there; an empty side names the line before it.
std::string range(char side, std::size_t before, std::size_t count) {
  std::string s(1, side);
  s += std::to_string(count == 0 ? before : before + 1);
  if (count != 1) s += "," + std::to_string(count);
  return s;
}

}  // namespace

std::string unified_diff(std::string_view name, std::string_view before, std::string_view after) {
  if (before == after) return {};
  const std::vector<Step> steps = edit_script(split_lines(before), split_lines(after));
  const std::string shown_name = visible(name);
  std::string out = "--- " + shown_name + "\n+++ " + shown_name + "\n";

  // Lines of each side before each step.
  std::vector<std::size_t> old_line(steps.size() + 1, 0), new_line(steps.size() + 1, 0);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    old_line[k + 1] = old_line[k] + (steps[k].edit != Edit::Add);
    new_line[k + 1] = new_line[k] + (steps[k].edit != Edit::Remove);
  }
  auto changed = [&](std::size_t k) { return steps[k].edit != Edit::Keep; };

  std::size_t k = 0;
  while (k < steps.size()) {
    while (k < steps.size() && !changed(k)) ++k;
    if (k == steps.size()) break;
    const std::size_t start = k >= kContext ? k - kContext : 0;
    // Changes closer than twice the context share a hunk.
    std::size_t end = k;
    for (;;) {
      while (end < steps.size() && changed(end)) ++end;
      std::size_t next = end;
      while (next < steps.size() && !changed(next) && next - end <= 2 * kContext) ++next;
      if (next < steps.size() && changed(next) && next - end <= 2 * kContext) {
        end = next;
        continue;
      }
      break;
    }
    const std::size_t stop = std::min(steps.size(), end + kContext);
    out += "@@ " + range('-', old_line[start], old_line[stop] - old_line[start]) + " " +
           range('+', new_line[start], new_line[stop] - new_line[start]) + " @@\n";
    for (std::size_t s = start; s < stop; ++s) {
      out += static_cast<char>(steps[s].edit);
      out += visible(steps[s].line);
      out += '\n';
    }
    k = stop;
  }
  return out;
}
