// SPDX-License-Identifier: MIT
#include "support/figures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

// Records figures and word lists from the tests, both as gtest properties and as marked lines on
// standard output. The public functions turn a value into text and pass it to record, which names
// it group.key. Words are escaped before they are joined, so a space in the value only ever
// separates two words.
std::string escaped_word(std::string_view word) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : word) {
    // Without the cast a byte from 0x80 up could be negative and index outside kHex; 0xE9 gives
    // \xE9.
    const auto b = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so a backslash in the output always begins an escape.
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
  // gtest takes ownership of the environment and deletes it. It has to be added before
  // RUN_ALL_TESTS for its TearDown to run after the last test.
  testing::AddGlobalTestEnvironment(new AtEnd(std::move(record)));
  return true;
}
