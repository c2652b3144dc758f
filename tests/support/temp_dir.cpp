// SPDX-License-Identifier: MIT
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<std::string> read_regular_file(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  return read_file(path);
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir() {
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) != nullptr) previous_cwd_ = cwd;
  std::string pattern = (std::filesystem::temp_directory_path() / "orvek-test-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so pattern then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

namespace {

// A test may leave a directory its owner can neither list nor write in (a
// search-only LORD directory, one the run may not change): each directory
// of the tree is given back its owner's rights, from the top down, so that
// the tree can be removed by an ordinary user as by root, who needs none.
// Links are not followed.
void give_back_owner_rights(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->symlink_status(type_ec).type() == fs::file_type::directory) {
      give_back_owner_rights(it->path());
    }
  }
}

}  // namespace

TempDir::~TempDir() {
  if (!previous_cwd_.empty()) [[maybe_unused]]
    int rc = ::chdir(previous_cwd_.c_str());
  give_back_owner_rights(path_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  write_file(*this / name, bytes);
}

void TempDir::mkdir(std::string_view name) const {
  std::filesystem::create_directories(*this / name);
}

bool TempDir::exists(std::string_view name) const {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return ::lstat((*this / name).c_str(), &st) == 0;
}

std::string TempDir::read(std::string_view name) const {
  if (!exists(name)) return "<missing>";
  return read_file(*this / name);
}
