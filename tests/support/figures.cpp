#include "support/figures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

std::string escaped_word(std::string_view word) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : word) {
    const auto b = static_cast<unsigned char>(c);
    if (b > ' ' && b < 0x7F && b != '\\') {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

void record(std::string_view group, std::string_view key, const std::string& value) {
  const std::string name = std::string(group) + "." + std::string(key);
  ::testing::Test::RecordProperty(name, value);
  // Printed at once and flushed: the runner keeps the test's output with
  // its result, whatever comes after.
  std::printf("%s%s=%s\n", std::string(kFigureMark).c_str(), name.c_str(), value.c_str());
  std::fflush(stdout);
}

class AtEnd : public testing::Environment {
 public:
  explicit AtEnd(std::function<void()> record) : record_(std::move(record)) {}
  void TearDown() override { record_(); }

 private:
  std::function<void()> record_;
};

class KeepFigures : public testing::Environment {
 public:
  KeepFigures(std::string group, std::function<std::vector<Figure>()> figures)
      : group_(std::move(group)), figures_(std::move(figures)) {}

  void TearDown() override { keep_figures_now(group_, figures_()); }

 private:
  std::string group_;
  std::function<std::vector<Figure>()> figures_;
};

}  // namespace

void record_figure(std::string_view group, std::string_view key, long long n) {
  record(group, key, std::to_string(n));
}

void record_words(std::string_view group, std::string_view key,
                  const std::vector<std::string>& words) {
  std::string value;
  for (const std::string& w : words) {
    if (!value.empty()) value.push_back(' ');
    value += escaped_word(w);
  }
  record(group, key, value);
}

bool record_figures_at_end(std::function<void()> record) {
  testing::AddGlobalTestEnvironment(new AtEnd(std::move(record)));
  return true;
}

Figure count_figure(std::string key, long long n) {
  return {std::move(key), std::to_string(n)};
}

Figure words_figure(std::string key, const std::vector<std::string>& words) {
  std::string value;
  for (const std::string& w : words) {
    if (!value.empty()) value.push_back(' ');
    value += escaped_word(w);
  }
  return {std::move(key), value};
}

std::string figure_lines(std::string_view group, const std::vector<Figure>& figures) {
  std::string lines;
  for (const Figure& f : figures) {
    lines.append(group).append(".").append(f.key).append("=").append(f.value).append("\n");
  }
  return lines;
}

void keep_figures_now(std::string_view group, const std::vector<Figure>& figures) {
  const std::string lines = figure_lines(group, figures);
  std::fputs(lines.c_str(), stdout);
  const char* dir = std::getenv("ORVEK_FIGURES_DIR");
  if (dir == nullptr || *dir == '\0') return;
  // One write on a file opened for appending: the lines of processes
  // ending side by side never mix.
  const std::string path = std::string(dir) + "/" + std::string(group) + ".lines";
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
    std::fprintf(stderr, "figures not kept in %s\n", path.c_str());
  }
  if (fd >= 0) ::close(fd);
}

bool keep_figures_at_end(std::string group, std::function<std::vector<Figure>()> figures) {
  testing::AddGlobalTestEnvironment(new KeepFigures(std::move(group), std::move(figures)));
  return true;
}
