// SPDX-License-Identifier: MIT
#include "e2e/output_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <set>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

constexpr char kEsc = '\x1b';

// The two questions the program asks of a terminal with colours as it
// starts, exactly as it asks them: its background colour, and its device
// attributes.
constexpr std::string_view kQuestions[] = {"\x1b]11;?\x07", "\x1b[c"};

bool is_question(std::string_view seq) {
  for (const std::string_view q : kQuestions) {
    if (seq == q) return true;
  }
  return false;
}

// One escape sequence starting at s[i] (an ESC): its length, 0 if cut off.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  if (j >= s.size()) return 0;
  const char kind = s[j++];
  if (kind == '[') {
    while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3F) ++j;
    while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F) ++j;
    return j < s.size() && s[j] >= 0x40 && s[j] <= 0x7E ? j + 1 - i : 0;
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
    // A string command, up to BEL or ESC backslash.
    while (j < s.size()) {
      if (s[j] == '\a') return j + 1 - i;
      if (s[j] == kEsc && j + 1 < s.size() && s[j + 1] == '\\') return j + 2 - i;
      ++j;
    }
    return 0;
  }
  --j;
  while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F) ++j;
  return j < s.size() && s[j] >= 0x30 && s[j] <= 0x7E ? j + 1 - i : 0;
}

// A control sequence with its numbers left out: cursor addressing to any
// place, or a colour change with any set of attributes, has one shape.
std::string shape(std::string_view seq) {
  if (seq.size() < 2 || seq[1] != '[') return std::string(seq);  // no numbers to leave out
  std::string out;
  for (char c : seq) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == ';' || c == ':') {
      if (out.empty() || out.back() != '#') out.push_back('#');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void add_shapes(std::string_view s, std::set<std::string>& shapes) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != kEsc) continue;
    if (const std::size_t n = sequence_length(s, i); n > 0) shapes.insert(shape(s.substr(i, n)));
  }
}

// Every escape sequence shape the terminal's description holds, its
// parametrised strings filled in with small numbers.
std::set<std::string> terminfo_shapes(const std::string& term) {
  static std::map<std::string, std::set<std::string>> cache;
  if (auto it = cache.find(term); it != cache.end()) return it->second;
  std::set<std::string> shapes;
  TERMINAL* saved = cur_term;
  const int null_fd = ::open("/dev/null", O_RDWR);
  int err = 0;
  if (setupterm(term.c_str(), null_fd, &err) == OK) {
    for (int i = 0; strnames[i] != nullptr; ++i) {
      char* cap = tigetstr(strnames[i]);
      if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) continue;
      const std::string text = cap;
      if (text.find('%') == std::string::npos) {
        add_shapes(text, shapes);
      } else if (text.find("%s") == std::string::npos && text.find("%l") == std::string::npos) {
        for (int v : {1, 2, 7, 12}) {
          if (const char* filled = tiparm(cap, v, v, v, v, v, v, v, v, v))
            add_shapes(filled, shapes);
        }
      }
    }
    del_curterm(cur_term);
  }
  set_curterm(saved);
  if (null_fd >= 0) ::close(null_fd);
  cache[term] = shapes;
  return shapes;
}

std::string at(std::size_t offset, const std::string& what) {
  return "offset " + std::to_string(offset) + ": " + what;
}

std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == 0x1b) {
      out += "ESC";
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Length of the UTF-8 character at s[i] and its code point; 0 when invalid.
std::size_t utf8_char(std::string_view s, std::size_t i, char32_t* cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  char32_t v = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    v = (v << 6) | (c & 0x3F);
  }
  if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
      (v >= 0xD800 && v <= 0xDFFF)) {
    return 0;
  }
  *cp = v;
  return n;
}

}  // namespace

std::vector<std::string> unsafe_output(std::string_view raw, const std::string& term, bool utf8) {
  const std::set<std::string> allowed = terminfo_shapes(term);
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < raw.size();) {
    const auto b = static_cast<unsigned char>(raw[i]);
    if (b == 0x1b) {
      const std::size_t n = sequence_length(raw, i);
      if (n == 0) {
        problems.push_back(at(i, "escape sequence cut off: " + printable(raw.substr(i, 16))));
        ++i;
        continue;
      }
      const std::string_view seq = raw.substr(i, n);
      if (is_question(seq)) {
        // asked, and allowed
      } else if (n >= 2 && (seq[1] == ']' || seq[1] == 'P' || seq[1] == '_' || seq[1] == '^' ||
                            seq[1] == 'X')) {
        problems.push_back(at(i, "string command " + printable(seq)));
      } else if (allowed.count(shape(seq)) == 0) {
        problems.push_back(at(i, "sequence not from terminfo " + printable(seq)));
      }
      i += n;
    } else if (b < 0x20 || b == 0x7F) {
      // Line motion, backspace, tab, bell and the charset shifts are what
      // terminfo strings use; any other control byte is foreign.
      if (b != '\r' && b != '\n' && b != '\b' && b != '\t' && b != '\a' && b != 0x0E && b != 0x0F) {
        problems.push_back(at(i, "control byte " + printable(raw.substr(i, 1))));
      }
      ++i;
    } else if (b < 0x80) {
      ++i;
    } else if (!utf8) {
      problems.push_back(at(i, "non-ASCII byte " + printable(raw.substr(i, 1))));
      ++i;
    } else {
      char32_t cp = 0;
      const std::size_t n = utf8_char(raw, i, &cp);
      if (n == 0) {
        problems.push_back(at(i, "invalid UTF-8 " + printable(raw.substr(i, 4))));
        ++i;
      } else {
        if (cp >= 0x80 && cp <= 0x9F) problems.push_back(at(i, "C1 control"));
        i += n;
      }
    }
  }
  return problems;
}

int count_of(std::string_view raw, std::string_view sequence) {
  int n = 0;
  for (std::size_t at = raw.find(sequence); at != std::string_view::npos;
       at = raw.find(sequence, at + 1)) {
    ++n;
  }
  return n;
}

std::string terminfo_string(const std::string& term, const char* cap) {
  TERMINAL* saved = cur_term;
  const int null_fd = ::open("/dev/null", O_RDWR);
  int err = 0;
  std::string value;
  if (setupterm(term.c_str(), null_fd, &err) == OK) {
    const char* s = tigetstr(cap);
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) value = s;
    del_curterm(cur_term);
  }
  set_curterm(saved);
  if (null_fd >= 0) ::close(null_fd);
  return value;
}
