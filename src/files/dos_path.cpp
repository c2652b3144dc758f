#include "files/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The entry of `dir` that is `component` in any letter case, or the
// component itself when there is none.
std::string find_entry(const std::string& dir, const std::string& component) {
  const std::string exact = dir + component;
  struct stat st;
  if (::lstat(exact.c_str(), &st) == 0) return component;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return component;
  std::string best;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    if (same_ignoring_case(entry, component) && (!found || entry < best)) {
      best = entry;
      found = true;
    }
  }
  ::closedir(d);
  return found ? best : component;
}

}  // namespace

HostName resolve_dos_name(std::string_view name) {
  HostName out;
  std::string_view rest = name;
  std::string prefix;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    rest.remove_prefix(2);
    prefix = "/";  // this host has one root
  }
  if (!rest.empty() && is_separator(rest.front())) prefix = "/";

  std::vector<std::string> parts;
  std::string current;
  for (char c : rest) {
    if (is_separator(c)) {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  const bool trailing_separator = current.empty() && !rest.empty() && is_separator(rest.back());
  if (!current.empty()) parts.push_back(std::move(current));

  std::string path = prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size() && !trailing_separator;
    const std::string& part = parts[i];
    const std::string found = (part == "." || part == "..") ? part : find_entry(path, part);
    path += found;
    if (!last) {
      struct stat st;
      if (out.dos_error == 0 && (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        out.dos_error = 3;
      }
      path += '/';
    }
  }
  out.path = path.empty() ? std::string(name) : path;
  return out;
}
