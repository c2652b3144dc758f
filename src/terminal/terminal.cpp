// SPDX-License-Identifier: MIT
#include "terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "process/write_all.h"
#include "terminal/curses_screen.h"
#include "text/locale_charset.h"
#include "text/printable_text.h"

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

// The interrupt key is the one the shell's terminal modes name.
std::uint8_t interrupt_key(const termios* shell_modes) {
  if (shell_modes != nullptr && shell_modes->c_cc[VINTR] != _POSIX_VDISABLE) {
    return shell_modes->c_cc[VINTR];
  }
  return ctrl::CTRL_C;
}

// Curses on the terminal, from its description. Until the first update
// curses has sent nothing, so a terminal found unfit (unknown, or without
// cursor addressing) is left as it was: false and *problem set then.
bool start_curses(TerminalScreen& t, const char* term, const termios* shell_modes,
                  std::string* problem) {
  // The message may go to the terminal itself: TERM is shown escaped.
  const std::string term_shown = printable_ascii(term);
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

// The colours on the terminal's own background, whether it is known to be
// dark or light or not known at all (see terminal_color). What COLORFGBG
// says of that background holds until the terminal itself answers.
void start_colors(TerminalScreen& t) {
  // Asked for before the colours start, so that the terminal is sent its
  // default colours once rather than twice.
  t.default_bg = has_colors() && use_default_colors() == OK;
  if (!has_colors() || start_color() != OK) return;
  t.colors = COLORS >= 256 ? 256 : COLORS >= 16 ? 16 : (COLORS >= 8 ? 8 : 0);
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
  const bool meta_bit = locale_is_ascii() && tigetflag("km") > 0;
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
  t.utf8 = locale_is_utf8();
  termios shell_modes;
  const termios* modes = ::tcgetattr(fd, &shell_modes) == 0 ? &shell_modes : nullptr;

  if (!start_curses(t, term, modes, problem)) return nullptr;
  enter_raw_mode();
  start_colors(t);
  stay_on_the_normal_screen(t);

  session->keys = std::make_unique<TerminalKeys>(fd, key_decoder_for(t, interrupt_key(modes)));
  session->display = std::make_unique<TerminalDisplay>(&t, session->keys.get());
  session->clock.watch(session->keys.get());
  ask_for_the_background(t, *session->keys);
  return session;
}
