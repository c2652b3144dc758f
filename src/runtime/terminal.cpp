#include "runtime/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "runtime/colors.h"
#include "runtime/cp437.h"
#include "runtime/signals.h"
#include "runtime/write_all.h"

// The escape timeout: how long a lone ESC waits for the rest of a sequence.
static constexpr int kEscapeTimeoutMs = 40;

struct TerminalScreen {
  int fd = -1;  // the controlling terminal
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* curses = nullptr;
  bool utf8 = false;
  int colors = 0;                 // 0, 8 or 16 usable foreground colours
  bool alternate_screen = false;  // the terminal keeps a separate screen for us
  // The model's rows as last handed to curses, so that a present hands over
  // only the rows that changed. Curses starts with a blank screen, which a
  // row of plain blanks matches; a resize forgets everything.
  std::array<std::array<Cell, SCREEN_COLS>, SCREEN_ROWS> drawn{};
  std::array<bool, SCREEN_ROWS> row_drawn{};
  bool curses_blank = true;
  bool open = false;
};

namespace {

// PC palette order to ANSI colour numbers.
constexpr short kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

bool has_string(const char* cap) {
  char* s = tigetstr(const_cast<char*>(cap));
  return s != nullptr && s != reinterpret_cast<char*>(-1) && *s != '\0';
}

// The attributes a foreground colour draws with on this terminal.
attr_t color_attr(const TerminalScreen& t, std::uint8_t fg, short* pair) {
  *pair = 0;
  if (fg == DEFAULT_COLOR || t.colors == 0) return A_NORMAL;
  *pair = static_cast<short>(fg + 1);
  if (t.colors == 8 && fg >= 8) return A_BOLD;
  return A_NORMAL;
}

wchar_t glyph(const TerminalScreen& t, std::uint8_t byte) {
  if (t.utf8) return static_cast<wchar_t>(cp437_to_unicode(byte));
  return static_cast<wchar_t>(cp437_to_ascii(byte));
}

bool is_blank(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF) && cell.bg == DEFAULT_COLOR;
}

// A row curses shows as it starts: spaces, plain.
bool is_plain_blank_row(const std::array<Cell, SCREEN_COLS>& cells) {
  for (const Cell& cell : cells) {
    if (cell.ch != ' ' || cell.bg != DEFAULT_COLOR) return false;
  }
  return true;
}

void draw(TerminalScreen& t, const ScreenModel& m) {
  const int rows = std::min(LINES, SCREEN_ROWS);
  const int cols = std::min(COLS, SCREEN_COLS);
  cchar_t line[SCREEN_COLS];
  attr_t attrs[SCREEN_COLS];
  short pairs[SCREEN_COLS];
  for (int r = 0; r < rows; ++r) {
    const auto& cells = m.cells[r];
    const bool unchanged =
        t.row_drawn[r] ? t.drawn[r] == cells : t.curses_blank && is_plain_blank_row(cells);
    t.drawn[r] = cells;
    t.row_drawn[r] = true;
    if (unchanged) continue;
    for (int c = 0; c < cols; ++c) attrs[c] = color_attr(t, cells[c].fg, &pairs[c]);
    // A blank on the default background looks the same in any colour, so it
    // takes whatever costs least on the wire: plain at the ends of a row (so
    // it matches the cleared screen and is not sent at all), and inside a row
    // the colour of the text before it, so that no colour reset is sent.
    for (int c = 0; c < cols;) {
      if (!is_blank(cells[c])) {
        ++c;
        continue;
      }
      int end = c;
      while (end < cols && is_blank(cells[end])) ++end;
      const bool inside = c > 0 && end < cols;
      for (int i = c; i < end; ++i) {
        attrs[i] = inside ? attrs[c - 1] : A_NORMAL;
        pairs[i] = inside ? pairs[c - 1] : 0;
      }
      c = end;
    }
    for (int c = 0; c < cols; ++c) {
      const wchar_t text[2] = {glyph(t, cells[c].ch), L'\0'};
      setcchar(&line[c], text, attrs[c], pairs[c], nullptr);
    }
    mvwadd_wchnstr(stdscr, r, 0, line, cols);
  }
  t.curses_blank = false;
  const int row = std::min(m.row, rows) - 1;
  const int col = std::min(m.col, cols) - 1;
  if (row >= 0 && col >= 0) wmove(stdscr, row, col);
}

void append_cap(std::string& s, const char* text) {
  if (text != nullptr && text != reinterpret_cast<const char*>(-1)) s.append(text);
}

// The last screen, printed again on the terminal's normal screen after
// curses has left its alternate one, so that it stays in view.
std::string final_screen_text(const TerminalScreen& t, const ScreenModel& m, int width) {
  int last = 0;
  for (int r = 1; r <= SCREEN_ROWS; ++r) {
    for (int c = 1; c <= SCREEN_COLS; ++c) {
      if (m.at(c, r).ch != ' ' && m.at(c, r).ch != 0) last = r;
    }
  }
  const int cols = std::min(width, SCREEN_COLS);
  char* setaf = tigetstr(const_cast<char*>("setaf"));
  const bool can_color = t.colors > 0 && setaf != nullptr && setaf != reinterpret_cast<char*>(-1);
  std::string s;
  for (int r = 1; r <= last; ++r) {
    int end = cols;
    while (end > 0 && (m.at(end, r).ch == ' ' || m.at(end, r).ch == 0)) --end;
    int current = -1;
    for (int c = 1; c <= end; ++c) {
      const Cell& cell = m.at(c, r);
      const bool blank = cell.ch == ' ' || cell.ch == 0;
      const int color = blank ? current : cell.fg;
      if (can_color && color != current) {
        append_cap(s, tigetstr(const_cast<char*>("sgr0")));
        if (color != DEFAULT_COLOR) {
          if (t.colors == 8 && color >= 8) append_cap(s, tigetstr(const_cast<char*>("bold")));
          const int ansi = t.colors == 8 ? kAnsi[color] & 7 : kAnsi[color];
          append_cap(s, tiparm(setaf, ansi));
        }
        current = color;
      }
      const char32_t ch = t.utf8 ? cp437_to_unicode(cell.ch) : cp437_to_ascii(cell.ch);
      append_utf8(s, ch);
    }
    if (can_color && current != -1 && current != DEFAULT_COLOR) {
      append_cap(s, tigetstr(const_cast<char*>("sgr0")));
    }
    s.append("\r\n");
  }
  return s;
}

std::uint64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace

// --- keys -------------------------------------------------------------------

TerminalKeys::TerminalKeys(int tty_fd, KeyDecoder decoder)
    : fd_(tty_fd), decoder_(std::move(decoder)) {}

void TerminalKeys::read_input(int timeout_ms) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {signals_wake_fd(), POLLIN, 0}};
  const int nfds = fds[1].fd >= 0 ? 2 : 1;
  const int n = ::poll(fds, nfds, timeout_ms);
  if (n == 0) {
    if (decoder_.pending()) decoder_.escape_timeout(queue_);
    return;
  }
  if (n < 0) return;  // interrupted: the caller looks at the signal flags
  if (nfds == 2 && (fds[1].revents & POLLIN)) signals_drain();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    std::uint8_t buf[256];
    const ssize_t got = ::read(fd_, buf, sizeof buf);
    if (got > 0) {
      for (ssize_t i = 0; i < got; ++i) decoder_.feed(buf[i], queue_);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      hung_up_ = true;  // the terminal has gone away
    }
  }
}

bool TerminalKeys::take_key(Key* key) {
  if (signals_take_interrupt()) queue_.push_back(Key{KeyKind::Break, 0});
  for (const Key& k : queue_) {
    if (k.kind == KeyKind::Break) {  // Ctrl-Break jumps the queue
      *key = k;
      return true;
    }
  }
  if (const int sig = signals_ending(); sig != 0) {
    *key = Key{KeyKind::Signal, static_cast<std::uint8_t>(sig)};
    return true;
  }
  if (hung_up_) {
    *key = Key{KeyKind::Signal, SIGHUP};
    return true;
  }
  if (signals_take_resize()) {
    *key = Key{KeyKind::Resize, 0};
    return true;
  }
  if (queue_.empty()) return false;
  *key = queue_.front();
  queue_.erase(queue_.begin());
  return true;
}

Key TerminalKeys::wait_key() {
  for (;;) {
    Key k;
    if (take_key(&k)) return k;
    read_input(decoder_.pending() ? kEscapeTimeoutMs : -1);
  }
}

bool TerminalKeys::poll_break(int* signal) {
  read_input(0);
  if (signals_take_interrupt()) queue_.push_back(Key{KeyKind::Break, 0});
  *signal = signals_ending();
  if (*signal == 0 && hung_up_) *signal = SIGHUP;
  for (const Key& k : queue_) {
    if (k.kind == KeyKind::Break) return true;
  }
  return false;
}

void TerminalKeys::discard_pending() {
  ::tcflush(fd_, TCIFLUSH);
  queue_.clear();
  decoder_.reset();
}

// --- clock ------------------------------------------------------------------

std::uint64_t RealClock::now_ms() {
  return monotonic_ms();
}

Key RealClock::sleep_until(std::uint64_t deadline_ms) {
  for (;;) {
    if (const int sig = signals_ending(); sig != 0) {
      return Key{KeyKind::Signal, static_cast<std::uint8_t>(sig)};
    }
    if (signals_take_resize()) return Key{KeyKind::Resize, 0};
    const std::uint64_t now = monotonic_ms();
    if (now >= deadline_ms) return Key{};
    pollfd wake = {signals_wake_fd(), POLLIN, 0};
    const int n = ::poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(deadline_ms - now));
    if (n > 0) signals_drain();
  }
}

// --- display ----------------------------------------------------------------

void TerminalDisplay::present(const ScreenModel& model) {
  if (!screen_->open) return;
  draw(*screen_, model);
  while (bells_rung_ < model.bells) {
    beep();
    ++bells_rung_;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalDisplay::resize(const ScreenModel& model) {
  if (!screen_->open) return;
  winsize ws{};
  if (::ioctl(screen_->fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  screen_->row_drawn.fill(false);  // what curses holds may have been cut
  clearok(curscr, TRUE);
  present(model);
}

void TerminalDisplay::restore(const ScreenModel& model) {
  if (!screen_->open || restored_) return;
  restored_ = true;
  present(model);
  const int width = COLS;
  endwin();
  if (screen_->alternate_screen) {
    write_all(screen_->fd, final_screen_text(*screen_, model, width));
  }
  screen_->open = false;
}

// --- session ----------------------------------------------------------------

TerminalSession::~TerminalSession() {
  if (screen && screen->curses != nullptr) {
    if (screen->open) endwin();
    delscreen(screen->curses);
    screen->curses = nullptr;
  }
  if (screen) {
    if (screen->out != nullptr) std::fclose(screen->out);
    if (screen->in != nullptr) std::fclose(screen->in);
    if (screen->fd >= 0) ::close(screen->fd);
  }
}

KeyTable terminfo_key_table() {
  KeyTable t;
  auto add = [&](const char* cap, Key key) {
    char* s = tigetstr(const_cast<char*>(cap));
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) t.add(s, key);
  };
  static constexpr const char* kNamed[][2] = {
      {"khome", "\x47"}, {"kcuu1", "\x48"}, {"kpp", "\x49"},   {"kcub1", "\x4b"}, {"kb2", "\x4c"},
      {"kcuf1", "\x4d"}, {"kend", "\x4f"},  {"kcud1", "\x50"}, {"knp", "\x51"},   {"kich1", "\x52"},
      {"kdch1", "\x53"}, {"kcbt", "\x0f"},  {"kLFT5", "\x73"}, {"kRIT5", "\x74"}, {"kEND5", "\x75"},
      {"kNXT5", "\x76"}, {"kHOM5", "\x77"}, {"kPRV5", "\x84"}, {"kUP5", "\x8d"},  {"kDN5", "\x91"},
      {"kIC5", "\x92"},  {"kDC5", "\x93"},
  };
  for (const auto& [cap, code] : kNamed) add(cap, scan_key(static_cast<std::uint8_t>(code[0])));
  add("kent", char_key(13));
  // kf1-kf12 plain, kf13-kf24 with Shift, kf25-kf36 with Ctrl, kf49-kf60 with
  // Alt: xterm's numbering, which most terminfo entries follow.
  static constexpr int kFirst[4] = {59, 84, 94, 104};
  static constexpr int kEleven[4] = {133, 135, 137, 139};
  static constexpr int kBase[4] = {0, 12, 24, 48};
  for (int m = 0; m < 4; ++m) {
    for (int n = 1; n <= 12; ++n) {
      char cap[16];
      std::snprintf(cap, sizeof cap, "kf%d", kBase[m] + n);
      const int code = n <= 10 ? kFirst[m] + n - 1 : kEleven[m] + n - 11;
      add(cap, scan_key(static_cast<std::uint8_t>(code)));
    }
  }
  for (auto& e : common_key_table().entries) t.add(e.first, e.second);
  return t;
}

std::unique_ptr<TerminalSession> open_terminal(std::string* problem) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *problem =
        std::string("no terminal to run in (cannot open /dev/tty: ") + std::strerror(errno) + ")";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    ::close(fd);
    *problem = "needs a terminal with cursor addressing; TERM is not set";
    return nullptr;
  }

  auto session = std::make_unique<TerminalSession>();
  session->screen = std::make_unique<TerminalScreen>();
  TerminalScreen& t = *session->screen;
  t.fd = fd;
  t.out = ::fdopen(::dup(fd), "w");
  t.in = ::fdopen(::dup(fd), "r");
  if (t.out == nullptr || t.in == nullptr) {
    *problem = "cannot set up the terminal";
    return nullptr;
  }
  const char* codeset = nl_langinfo(CODESET);
  t.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  // The interrupt key is the one the shell's terminal modes name.
  std::uint8_t interrupt = 3;
  struct termios shell_modes;
  const bool have_modes = ::tcgetattr(fd, &shell_modes) == 0;
  if (have_modes && shell_modes.c_cc[VINTR] != _POSIX_VDISABLE) {
    interrupt = shell_modes.c_cc[VINTR];
  }

  // The terminal's description is read once, by curses itself; until the
  // first update curses has sent nothing, so a terminal found unfit is left
  // as it was.
  t.curses = newterm(term, t.out, t.in);
  if (t.curses == nullptr) {
    *problem = std::string("needs a terminal with cursor addressing; TERM is \"") + term +
               "\", which is not known here";
    return nullptr;
  }
  set_term(t.curses);
  if (!has_string("cup")) {
    // What curses would send on its way out goes nowhere, and the modes it
    // set up are put back as they were.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, ::fileno(t.out));
      ::close(null);
    }
    if (have_modes) ::tcsetattr(fd, TCSADRAIN, &shell_modes);
    *problem =
        std::string("needs a terminal with cursor addressing; TERM \"") + term + "\" has none";
    return nullptr;
  }
  t.open = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  t.alternate_screen = has_string("smcup") && has_string("rmcup");

  // Asked for before the colours start, so that the terminal is sent its
  // default colours once rather than twice.
  const bool default_bg = has_colors() && use_default_colors() == OK;
  if (has_colors() && start_color() == OK) {
    t.colors = COLORS >= 16 ? 16 : (COLORS >= 8 ? 8 : 0);
    for (int i = 0; i < 16 && t.colors > 0; ++i) {
      const short fg = t.colors == 16 ? kAnsi[i] : static_cast<short>(kAnsi[i] & 7);
      init_pair(static_cast<short>(i + 1), fg, default_bg ? -1 : COLOR_BLACK);
    }
  }

  session->keys =
      std::make_unique<TerminalKeys>(fd, KeyDecoder(terminfo_key_table(), t.utf8, interrupt));
  session->display = std::make_unique<TerminalDisplay>(&t);
  return session;
}
