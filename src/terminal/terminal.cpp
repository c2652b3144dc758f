#include "terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "process/write_all.h"
#include "terminal/palette.h"
#include "terminal/screen_model.h"
#include "text/cp437.h"
#include "text/printable_text.h"

struct TerminalScreen {
  int fd = -1;  // the controlling terminal
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* curses = nullptr;
  bool utf8 = false;
  int colors = 0;                               // 0, 8 or 16 usable foreground colours
  bool default_bg = false;                      // drawn on the terminal's own background, not black
  Background background = Background::Unknown;  // that background, as far as known
  // The model's rows as last handed to curses, so that a present hands over
  // only the rows that changed. Curses starts with a blank screen, which a
  // row of plain blanks matches; a resize forgets everything.
  std::array<std::array<Cell, SCREEN_COLS>, SCREEN_ROWS> drawn{};
  std::array<bool, SCREEN_ROWS> row_drawn{};
  bool curses_blank = true;
  bool open = false;

  TerminalScreen() = default;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;
  ~TerminalScreen();
};

TerminalScreen::~TerminalScreen() {
  if (curses != nullptr) {
    if (open) endwin();
    delscreen(curses);
  }
  if (out != nullptr) std::fclose(out);
  if (in != nullptr) std::fclose(in);
  if (fd >= 0) ::close(fd);
}

namespace {

// A string capability of the terminal's description, or null when the
// terminal lacks it.
const char* terminfo_string(const char* cap) {
  const char* s = tigetstr(cap);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1) || *s == '\0') return nullptr;
  return s;
}

bool has_string(const char* cap) {
  return terminfo_string(cap) != nullptr;
}

// A capability's text as it goes to the terminal: its delays ("$<5>")
// turned into what the terminal needs, if anything.
std::string with_padding(const char* text) {
  static std::string* sink = nullptr;
  std::string out;
  sink = &out;
  tputs(text, 1, [](int c) {
    sink->push_back(static_cast<char>(c));
    return c;
  });
  sink = nullptr;
  return out;
}

// The attributes a foreground colour draws with on this terminal.
attr_t color_attr(const TerminalScreen& t, std::uint8_t fg, short* pair) {
  *pair = 0;
  if (fg == DEFAULT_COLOR || t.colors == 0) return A_NORMAL;
  *pair = static_cast<short>(fg + 1);
  return terminal_color(fg, t.colors, t.background).bold ? A_BOLD : A_NORMAL;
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

bool shows_nothing(const Cell& cell) {
  return cell.ch == ' ' || cell.ch == 0;
}

// The row where output goes once the program has ended: below the lowest
// row that shows anything, or the program's cursor row if that is lower, so
// that what follows (the runtime error line, the shell's prompt) leaves the
// last screen as it stands. Row 26 is the line after the screen.
int row_after_screen(const ScreenModel& m) {
  int last = 0;
  for (int r = 1; r <= SCREEN_ROWS; ++r) {
    for (int c = 1; c <= SCREEN_COLS; ++c) {
      if (!shows_nothing(m.at(c, r))) last = r;
    }
  }
  return std::max(last + 1, m.row);
}

// The last screen is still on display once curses has ended, with the
// cursor on the bottom row: it is moved to the row after the screen, and
// where that row is past the terminal's last one the screen scrolls up one
// line to make it.
std::string cursor_below_screen(const ScreenModel& m, int height) {
  const int row = std::min(row_after_screen(m), height + 1);
  const char* cup = terminfo_string("cup");
  if (cup == nullptr) return "";
  std::string s = with_padding(tiparm(cup, std::min(row, height) - 1, 0));
  if (row > height) s.append("\r\n");
  return s;
}

}  // namespace

// How long the end waits for answers still to come: a terminal answers
// within a round trip, and the few that never answer cost no more than this.
constexpr int kAnswersAtTheEndMs = 300;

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

void TerminalDisplay::redraw(const ScreenModel& model) {
  if (!screen_->open) return;
  screen_->row_drawn.fill(false);  // the colours' attributes may have changed
  present(model);
}

void TerminalDisplay::restore(const ScreenModel& model) {
  if (!screen_->open || restored_) return;
  restored_ = true;
  present(model);
  keys_->await_answers(kAnswersAtTheEndMs);
  const int height = LINES;
  endwin();
  write_all(screen_->fd, cursor_below_screen(model, height));
  screen_->open = false;
}

// --- session ----------------------------------------------------------------

TerminalSession::~TerminalSession() = default;

KeyTable terminfo_key_table() {
  return key_table_from_terminfo(terminfo_string);
}

namespace {

// The controlling terminal, opened for this program alone; -1 and *problem
// set when there is none.
int open_controlling_terminal(std::string* problem) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *problem =
        std::string("no terminal to run in (cannot open /dev/tty: ") + std::strerror(errno) + ")";
  }
  return fd;
}

bool utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

bool ascii_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

// The interrupt key is the one the shell's terminal modes name.
std::uint8_t interrupt_key(const termios* shell_modes) {
  if (shell_modes != nullptr && shell_modes->c_cc[VINTR] != _POSIX_VDISABLE) {
    return shell_modes->c_cc[VINTR];
  }
  return 3;
}

// Curses on the terminal, from its description. Until the first update
// curses has sent nothing, so a terminal found unfit (unknown, or without
// cursor addressing) is left as it was: false and *problem set then.
bool start_curses(TerminalScreen& t, const char* term, const termios* shell_modes,
                  std::string* problem) {
  // The message may go to the terminal itself: TERM is shown escaped.
  const std::string term_shown = printable_text(term);
  // The screen's size is the terminal's own, whatever LINES and COLUMNS say.
  use_env(FALSE);
  use_tioctl(TRUE);
  t.curses = newterm(term, t.out, t.in);
  if (t.curses == nullptr) {
    *problem = "needs a terminal with cursor addressing; TERM is \"" + term_shown +
               "\", which is not known here";
    return false;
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
    if (shell_modes != nullptr) ::tcsetattr(t.fd, TCSADRAIN, shell_modes);
    *problem = "needs a terminal with cursor addressing; TERM \"" + term_shown + "\" has none";
    return false;
  }
  t.open = true;
  return true;
}

// The program draws on the terminal's normal screen and never enters its
// alternate one: the last screen stays where it stood on every terminal,
// whether or not it keeps an alternate screen or puts the cursor back on
// leaving it (GNU screen with altscreen off, mosh), and nothing is printed
// again. Curses asks for the alternate screen as it starts and leaves it as
// it ends. Its start, queued and not yet sent, goes nowhere: curses is ended
// with its output on /dev/null, and its first update takes it up again,
// sending its set-up anew. The capabilities for entering and leaving the
// alternate screen are emptied first, in the description curses holds, and
// so is the one that resets the terminal's palette (which the program never
// changes), which taking curses up again would send.
void stay_on_the_normal_screen(TerminalScreen& t) {
  for (const char* cap : {"smcup", "rmcup", "oc"}) {
    if (const char* text = terminfo_string(cap)) const_cast<char*>(text)[0] = '\0';
  }
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, ::fileno(t.out));
  ::close(null);
  endwin();
  std::fflush(t.out);
  ::dup2(t.fd, ::fileno(t.out));
}

// Raw mode: every key comes as it is typed, unechoed, Ctrl-C included;
// curses puts the shell's modes back when it ends.
void enter_raw_mode() {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
}

// The sixteen PC colours as colour pairs 1-16, as they read on the
// background known now.
void set_color_pairs(const TerminalScreen& t) {
  for (int i = 0; i < 16 && t.colors > 0; ++i) {
    const short fg = terminal_color(static_cast<std::uint8_t>(i), t.colors, t.background).number;
    init_pair(static_cast<short>(i + 1), fg, t.default_bg ? -1 : COLOR_BLACK);
  }
}

// The colours on the terminal's own background where it has one to give,
// else on black as on the PC. What COLORFGBG says of that background holds
// until the terminal itself answers.
void start_colors(TerminalScreen& t) {
  // Asked for before the colours start, so that the terminal is sent its
  // default colours once rather than twice.
  t.default_bg = has_colors() && use_default_colors() == OK;
  if (!has_colors() || start_color() != OK) return;
  t.colors = COLORS >= 16 ? 16 : (COLORS >= 8 ? 8 : 0);
  if (t.default_bg) t.background = background_of_colorfgbg(std::getenv("COLORFGBG"));
  set_color_pairs(t);
}

// Asked of a terminal with colours as it starts, before its first screen
// (which clears whatever a terminal that does not know a question may
// show): its background colour, then its device attributes, which nearly
// every terminal answers; that answer coming first says there is no colour
// answer. Nothing waits for them.
constexpr std::string_view kBackgroundQuery = "\x1b]11;?\x07";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";

// A background the terminal named: the colours are set for it, and true
// when they changed and the screen must be drawn again.
bool take_background(TerminalScreen& t, std::uint8_t answer) {
  const Background b = answer == answer::LIGHT_BACKGROUND  ? Background::Light
                       : answer == answer::DARK_BACKGROUND ? Background::Dark
                                                           : Background::Unknown;
  if (b == Background::Unknown || !t.default_bg || b == t.background) return false;
  t.background = b;
  set_color_pairs(t);
  return true;
}

void ask_for_the_background(TerminalScreen& t, TerminalKeys& keys) {
  if (t.colors == 0) return;
  write_all(t.fd, std::string(kBackgroundQuery) + std::string(kDeviceAttributesQuery));
  keys.expect_answers([&t](std::uint8_t answer) { return take_background(t, answer); });
}

// The decoder for this terminal's keys in this locale, waiting for a key's
// bytes as long as ESCDELAY asks, as curses programs do.
KeyDecoder key_decoder_for(const TerminalScreen& t, std::uint8_t interrupt) {
  // A terminal whose Alt key sets the eighth bit is told apart from typed
  // characters only where high bytes are no characters at all (an ASCII
  // locale); elsewhere they are read as the locale's text.
  const bool meta_bit = ascii_locale() && tigetflag("km") > 0;
  return KeyDecoder(terminfo_key_table(), t.utf8, interrupt, meta_bit,
                    key_byte_wait_ms(std::getenv("ESCDELAY")));
}

}  // namespace

std::unique_ptr<TerminalSession> open_terminal(std::string* problem) {
  const int fd = open_controlling_terminal(problem);
  if (fd < 0) return nullptr;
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
  t.utf8 = utf8_locale();
  termios shell_modes;
  const termios* modes = ::tcgetattr(fd, &shell_modes) == 0 ? &shell_modes : nullptr;

  if (!start_curses(t, term, modes, problem)) return nullptr;
  enter_raw_mode();
  start_colors(t);
  stay_on_the_normal_screen(t);

  session->keys = std::make_unique<TerminalKeys>(fd, key_decoder_for(t, interrupt_key(modes)));
  session->display = std::make_unique<TerminalDisplay>(&t, session->keys.get());
  ask_for_the_background(t, *session->keys);
  return session;
}
