// SPDX-License-Identifier: MIT
#include "commands/drive_options.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <vector>

#include "files/dos_path.h"
#include "files/dosbox_mounts.h"
#include "files/file_exists.h"
#include "files/text_file.h"
#include "files/whole_file.h"
#include "text/ascii_case.h"
#include "text/locale_charset.h"

namespace {

// The current directory as the host names it, or empty when it cannot
// say (a directory removed under the program).
std::string current_directory() {
  std::vector<char> buf(PATH_MAX + 1);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return "";
  return buf.data();
}

// `path` made absolute from `base` (the current directory's name, or the
// configuration's directory), without its trailing '/' but for the root:
// the form the map keeps and the JSON shows.
std::string absolute(std::string_view path, const std::string& base) {
  const bool rooted = !path.empty() && path.front() == '/';
  // Without a name for the current directory, a relative path stays one,
  // walked from the current directory as the run holds it.
  if (!rooted && base.empty()) return std::string(path);
  std::string whole = rooted ? "" : base + "/";
  whole.append(path);
  // "." and empty names dropped; ".." kept, for the walk to follow as the
  // host does (through a link it is not the name before).
  std::string out;
  std::size_t at = 0;
  while (at <= whole.size()) {
    const std::size_t end = std::min(whole.find('/', at), whole.size());
    const std::string_view name = std::string_view(whole).substr(at, end - at);
    if (!name.empty() && name != ".") out += "/" + std::string(name);
    at = end + 1;
  }
  return out.empty() ? "/" : out;
}

// The directory a file named by `path` is in, absolute.
std::string directory_of(const std::string& path, const std::string& cwd) {
  const std::string full = absolute(path, cwd);
  const std::size_t slash = full.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : full.substr(0, slash);
}

}  // namespace

std::optional<DriveOption> drive_option(std::string_view value, std::string* why) {
  const std::size_t equals = value.find('=');
  std::string_view drive = value.substr(0, equals);
  if (drive.size() == 2 && drive[1] == ':') drive.remove_suffix(1);
  if (equals == std::string_view::npos || drive.size() != 1 || !is_ascii_letter(drive[0])) {
    *why = "'" + std::string(value) + "' is not X:=DIR, a drive letter and a directory";
    return std::nullopt;
  }
  if (equals + 1 == value.size()) {
    *why = "'" + std::string(value) + "' names no directory";
    return std::nullopt;
  }
  return DriveOption{ascii_upper(drive[0]), std::string(value.substr(equals + 1))};
}

namespace {

// The map `line` asks for (empty without --drive and --dosbox-conf), and
// where each drive came from, for the messages; none when the
// configuration cannot be read, *problem saying so. A failed read ends
// the program, as a file operation does.
struct AskedFor {
  DriveMap map;
  std::map<char, std::string> origins;
};

std::optional<AskedFor> asked_for(const CommandLine& line, std::string* problem) {
  AskedFor out;
  if (line.drives.empty() && !line.dosbox_conf) return out;
  const std::string cwd = current_directory();
  if (line.dosbox_conf) {
    const std::string& conf = *line.dosbox_conf;
    if (const FileAnswer a = file_readable(conf); !a.ok()) {
      *problem = "--dosbox-conf: cannot read " + printable_in_locale(conf) + ": " + a.reason;
      return std::nullopt;
    }
    TextFile f;
    text_bind(f, conf);
    text_open_read(f);
    const std::string text = text_read_all(f);
    text_close(f);
    const char* home = std::getenv("HOME");
    for (const DosboxMount& m :
         dosbox_mounts(text, directory_of(conf, cwd), home != nullptr ? home : "")) {
      const std::string dir = absolute(m.path, cwd);
      out.map.put(m.letter, dir);
      out.origins[m.letter] = "--dosbox-conf: " + printable_in_locale(conf) + ", line " +
                              std::to_string(m.line) + ": mount " + m.letter + " " +
                              printable_in_locale(dir);
    }
  }
  for (const std::string& value : line.drives) {
    std::string why;
    const std::optional<DriveOption> d = drive_option(value, &why);
    if (!d) {  // the parser refused it already
      *problem = "--drive: " + why;
      return std::nullopt;
    }
    out.map.put(d->letter, absolute(d->dir, cwd));
    out.origins[d->letter] =
        std::string("--drive ") + d->letter + ":=" + printable_in_locale(d->dir);
  }
  return out;
}

}  // namespace

bool use_drive_map(const CommandLine& line, std::string* problem) {
  std::optional<AskedFor> asked = asked_for(line, problem);
  if (!asked) return false;
  set_drive_map(std::move(asked->map), std::nullopt);
  // Each drive's directory opened here, once for the run: it must be one.
  for (const Drive& d : drive_map().drives) {
    if (const FileAnswer a = drive_opened(d.letter); !a.ok()) {
      *problem = asked->origins[d.letter] + ": " + a.reason;
      set_drive_map({}, std::nullopt);
      return false;
    }
  }
  set_current_drive(drive_of_current_directory());
  return true;
}

std::string unmapped_drive_problem(std::string_view name) {
  const std::optional<char> drive = unmapped_drive(name);
  if (!drive) return "";
  const std::string d = std::string(1, *drive) + ":";
  return "drive " + d + " is not mapped; give --drive " + d + "=DIR";
}
