#include "files/dos_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "files/disk_io.h"
#include "files/dos_error.h"
#include "files/file_failure.h"
#include "text/ascii_case.h"
#include "text/locale_charset.h"

namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// Notes the first reason the name cannot be used.
void refuse(HostName& out, int code, int cause) {
  if (out.dos_error != 0) return;
  out.dos_error = code;
  out.cause = cause;
}

// The entry of `dir` that is `component` in any letter case (among
// several, the first in byte order), or the component itself when there is
// none.
std::string find_entry(const std::string& dir, const std::string& component, HostName& out) {
  struct stat st;
  const int e = io_look(dir + component, &st, false);
  if (e == 0) return component;
  if (e != ENOENT) {
    refuse(out, dos_error_code(e, false), e);
    return component;
  }
  std::vector<std::string> names;
  // Unlisted, the name keeps its spelling: opening it tells what is there.
  if (io_list(dir.empty() ? "." : dir, &names) != 0) return component;
  const std::string* best = nullptr;
  for (const std::string& entry : names) {
    if (same_ignoring_case(entry, component) && (best == nullptr || entry < *best)) best = &entry;
  }
  return best != nullptr ? *best : component;
}

// A directory on the way: one look when the exact spelling is a directory,
// as it mostly is; otherwise the entry found as for any component, which
// must be a directory too.
std::string find_directory(const std::string& dir, const std::string& component, HostName& out) {
  struct stat st;
  int e = io_look(dir + component, &st, true);
  std::string found = component;
  if (e == ENOENT) {
    found = find_entry(dir, component, out);
    if (out.dos_error != 0) return found;
    e = io_look(dir + found, &st, true);
  }
  if (e == 0 && S_ISDIR(st.st_mode)) return found;
  if (e == 0 || e == ENOENT || e == ENOTDIR) {
    refuse(out, ERROR_PATH_NOT_FOUND, ENOENT);
  } else {
    refuse(out, dos_error_code(e, false), e);
  }
  return found;
}

}  // namespace

HostName resolve_dos_name(std::string_view name) {
  HostName out;
  if (name.find('\0') != std::string_view::npos) {
    out.path.assign(name);
    refuse(out, ERROR_PATH_NOT_FOUND, CAUSE_NUL_IN_NAME);
    return out;
  }
  std::string_view rest = name;
  std::string prefix;
  if (rest.size() >= 2 && rest[1] == ':' && is_ascii_letter(rest[0])) {
    rest.remove_prefix(2);
    prefix = "/";  // this host has one root
  }
  if (!rest.empty() && is_separator(rest.front())) prefix = "/";

  // The program's names are code page 437, as typed text is stored; the
  // host's names are in the locale's characters.
  const std::string host_spelling = cp437_in_locale(rest);
  rest = host_spelling;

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
  for (std::size_t i = 0; i < parts.size() && out.dos_error == 0; ++i) {
    const std::string& part = parts[i];
    if (i + 1 == parts.size() && !trailing_separator) {
      path += (part == "." || part == "..") ? part : find_entry(path, part, out);
    } else {
      path += find_directory(path, part, out);
      path += '/';
    }
  }
  out.path = path.empty() ? std::string(name) : path;
  return out;
}
