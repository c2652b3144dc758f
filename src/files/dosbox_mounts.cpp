// SPDX-License-Identifier: MIT
#include "files/dosbox_mounts.h"

#include <algorithm>
#include <optional>

#include "text/ascii_case.h"

namespace {

// '\n' is not among these, because dosbox_mounts has already cut the text at it. '\r' is, so a
// line ending in CR LF loses its CR when trimmed.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The words of a line: split at blanks, a quoted word ("..." or '...')
// taken whole without its quotes.
std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < line.size()) {
    if (is_blank(line[at])) {
      ++at;
      continue;
    }
    std::string word;
    // A word runs to the next blank outside quotes, so a quoted stretch may start in its middle:
    // a"b c"d gives the one word ab cd. An empty pair of quotes gives an empty word, which is
    // still kept.
    while (at < line.size() && !is_blank(line[at])) {
      const char c = line[at];
      if (c == '"' || c == '\'') {
        const std::size_t close = line.find(c, at + 1);
        // A quote that is never closed takes the rest of the line, and `at` then stops at the
        // line's end instead of one past it.
        const std::size_t end = close == std::string_view::npos ? line.size() : close;
        word.append(line.substr(at + 1, end - at - 1));
        at = end == line.size() ? end : end + 1;
      } else {
        word.push_back(c);
        ++at;
      }
    }
    out.push_back(std::move(word));
  }
  return out;
}

// "c" or "c:", a drive letter.
std::optional<char> letter_word(std::string_view word) {
  if (word.size() == 2 && word[1] == ':') word.remove_suffix(1);
  if (word.size() != 1 || !is_ascii_letter(word[0])) return std::nullopt;
  return ascii_upper(word[0]);
}

// The options of mount that take a value of their own.
bool takes_value(std::string_view option) {
  // The value has to be passed over with its option: in "mount -t dir c /dos" the word "dir" would
  // otherwise be the first operand, and the line would be dropped for want of a drive letter.
  static constexpr std::string_view kValued[] = {"-t", "-label", "-size", "-freesize", "-usecd"};
  return std::find(std::begin(kValued), std::end(kValued), lower_case(option)) != std::end(kValued);
}

std::string joined(std::string_view dir, std::string_view path, std::string_view home) {
  // Only "~" alone or before a slash means the home: with home "/home/u", "~/dos" gives
  // "/home/u/dos", while "~x/dos" is taken as relative to `dir`. Names are joined as text, so ".."
  // stays in the result.
  if (!home.empty() && (path == "~" || path.substr(0, 2) == "~/")) {
    return std::string(home) + std::string(path.substr(1));
  }
  if (!path.empty() && path.front() == '/') return std::string(path);
  std::string out(dir);
  if (out.empty() || out.back() != '/') out += '/';
  out.append(path);
  return out;
}

// One line of [autoexec], read as a mount command: the letters it mounts
// or unmounts.
struct MountLine {
  bool mount = false;
  bool unmount = false;
  char letter = 0;
  std::string path;
};

// With both flags false the line changes nothing, whatever `letter` holds.
MountLine mount_line(std::string_view line) {
  MountLine out;
  const std::vector<std::string> words = words_of(line);
  if (words.empty()) return out;
  std::string command = lower_case(words[0]);
  if (!command.empty() && command.front() == '@') command.erase(0, 1);
  if (command != "mount") return out;
  bool unmount = false;
  bool skipped_type = false;
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    // A lone "-" counts as an operand. Options may stand before, between or after the operands.
    if (w.size() > 1 && w.front() == '-') {
      const std::string option = lower_case(w);
      if (option == "-u") unmount = true;
      if (takes_value(option) && i + 1 < words.size()) {
        const std::string value = lower_case(words[++i]);
        if (option == "-t" && value != "dir" && value != "hdd" && value != "local") {
          skipped_type = true;
        }
      }
      continue;
    }
    operands.push_back(w);
  }
  if (operands.empty()) return out;
  const std::optional<char> letter = letter_word(operands[0]);
  if (!letter) return out;
  out.letter = *letter;
  // Unmounting is decided first, as it needs the letter alone; a mount needs a path too, and
  // operands after the second are ignored.
  if (unmount) {
    out.unmount = true;
  } else if (!skipped_type && operands.size() >= 2) {
    out.mount = true;
    out.path = operands[1];
  }
  return out;
}

}  // namespace

std::vector<DosboxMount> dosbox_mounts(std::string_view text, std::string_view conf_dir,
                                       std::string_view home) {
  std::vector<DosboxMount> out;
  bool in_autoexec = false;
  int number = 0;
  std::size_t at = 0;
  // `at` may equal the size, so an empty text still makes one pass; the last line sets `at` one
  // past the size, which ends the loop.
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = trimmed(text.substr(at, end - at));
    at = end + 1;
    // Counted before anything is skipped, so that blank lines, headers and other sections keep the
    // numbering true to the text.
    ++number;
    if (!line.empty() && line.front() == '[') {
      const std::size_t close = line.find(']');
      // Every header line sets this anew, so a header without its "]" ends the section, and a
      // second [autoexec] adds to the same list.
      in_autoexec = close != std::string_view::npos &&
                    same_ignoring_case(trimmed(line.substr(1, close - 1)), "autoexec");
      continue;
    }
    if (!in_autoexec) continue;
    const MountLine m = mount_line(line);
    auto same_letter = [&m](const DosboxMount& d) { return d.letter == m.letter; };
    if (m.unmount) {
      // With "mount c /a" and then "mount c /b", /a stays; "mount -u c" between them removes it,
      // and /b is then appended at the end of the list.
      out.erase(std::remove_if(out.begin(), out.end(), same_letter), out.end());
    } else if (m.mount && std::none_of(out.begin(), out.end(), same_letter)) {
      out.push_back(DosboxMount{m.letter, joined(conf_dir, m.path, home), number});
    }
  }
  return out;
}
