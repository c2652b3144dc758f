// SPDX-License-Identifier: MIT
// A fresh directory for a test, made the current directory while it lives,
// with small helpers to lay out and read back files byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A whole file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);
// Replaces a file's bytes; throws when it cannot be written.
void write_file(const std::string& path, std::string_view bytes);
// A regular file's bytes, or nothing when there is none under the name.
std::optional<std::string> read_regular_file(const std::string& path);
// The names a directory holds, in byte order.
std::vector<std::string> names_in(const std::string& dir);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Absolute path of a name inside the directory.
  std::string operator/(std::string_view name) const;

  void write(std::string_view name, std::string_view bytes) const;
  void mkdir(std::string_view name) const;
  bool exists(std::string_view name) const;
  std::string read(std::string_view name) const;

 private:
  std::string path_;
  std::string previous_cwd_;
};
