// SPDX-License-Identifier: MIT
#include "pty/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "process/write_all.h"
#include "text/cp437.h"

struct PtyEmulator {
  bool alternate_screen = true;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  std::function<void(std::string_view)> answer;  // what the terminal answers
  std::string* typed = nullptr;  // while a key is pressed: what the terminal sends for it
  std::string sequence;          // a control sequence cut by the end of a read
  std::string last_char;         // the last character shown, for the repeat sequence
};

namespace {

long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Answers the terminal sends back (cursor position reports and the like)
// go to the program as if typed; a key pressed is typed.
void answer(const char* s, size_t len, void* user) {
  auto* emulator = static_cast<PtyEmulator*>(user);
  if (emulator->typed != nullptr) {
    emulator->typed->append(s, len);
  } else {
    emulator->answer(std::string_view(s, len));
  }
}

// "CSI ? 47 h", "CSI ? 1047 l", "CSI ? 1049 h" and the like: the requests
// to enter or leave the alternate screen.
bool is_alternate_screen_mode(const std::string& seq) {
  for (const char* mode : {"\x1b[?47", "\x1b[?1047", "\x1b[?1049"}) {
    const std::string m = mode;
    if (seq.size() == m.size() + 1 && seq.compare(0, m.size(), m) == 0 &&
        (seq.back() == 'h' || seq.back() == 'l')) {
      return true;
    }
  }
  return false;
}

std::vector<char*> c_strings(const std::vector<std::string>& v) {
  std::vector<char*> out;
  for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

PtyTerminal::PtyTerminal(const PtyOptions& options)
    : background_(options.background),
      background_after_ms_(options.background_after_attributes_ms),
      delay_ms_(options.delay_ms),
      byte_gap_ms_(options.byte_gap_ms),
      answer_delay_ms_(options.answer_delay_ms),
      cols_(options.cols),
      rows_(options.rows) {
  if (options.argv.empty()) throw std::runtime_error("PtyTerminal: no program given");
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (options.raw_output) {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(slave_, TCSANOW, &modes);
  }

  // Everything the child needs is prepared before the fork.
  auto argv = c_strings(options.argv);
  auto envp = c_strings(options.env);
  const std::string cwd = options.cwd;

  started_at_ = last_output_at_ = Clock::now();
  pid_ = ::fork();
  if (pid_ < 0) {
    const int e = errno;
    ::close(master_);
    ::close(slave_);
    throw std::runtime_error(std::string("fork: ") + std::strerror(e));
  }
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, 0);
    ::dup2(slave_, 1);
    ::dup2(slave_, 2);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGPIPE, SIGQUIT}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    const std::string why =
        std::string("cannot run ") + argv[0] + ": " + std::strerror(errno) + "\r\n";
    [[maybe_unused]] const ssize_t n = ::write(2, why.data(), why.size());
    ::_exit(127);
  }

  emulator_ = new PtyEmulator;
  emulator_->alternate_screen = options.alternate_screen;
  emulator_->answer = [this](std::string_view bytes) { answer_to_program(bytes); };
  emulator_->vt = vterm_new(rows_, cols_);
  vterm_set_utf8(emulator_->vt, 1);
  vterm_output_set_callback(emulator_->vt, answer, emulator_);
  emulator_->screen = vterm_obtain_screen(emulator_->vt);
  vterm_screen_enable_altscreen(emulator_->screen, options.alternate_screen ? 1 : 0);
  vterm_screen_reset(emulator_->screen, 1);
  if (!background_.empty() || options.white) {
    VTermColor fg, bg;
    vterm_color_rgb(&fg, 0, 0, 0);
    vterm_color_rgb(&bg, 255, 255, 255);
    vterm_state_set_default_colors(vterm_obtain_state(emulator_->vt), &fg, &bg);
  }
}

PtyTerminal::~PtyTerminal() {
  if (!status_ && pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (emulator_ != nullptr) {
    vterm_free(emulator_->vt);
    delete emulator_;
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void PtyTerminal::to_program(std::string_view bytes) {
  if (delay_ms_ == 0 && byte_gap_ms_ == 0) {
    write_all(master_, bytes);
    return;
  }
  for (const char b : bytes) {
    last_to_program_ms_ = std::max(now_ms() + delay_ms_, last_to_program_ms_ + byte_gap_ms_);
    to_program_.push_back({last_to_program_ms_, std::string(1, b)});
  }
}

void PtyTerminal::answer_to_program(std::string_view bytes) {
  if (answer_delay_ms_ == 0) {
    to_program(bytes);
    return;
  }
  held_answers_.push_back({now_ms() + answer_delay_ms_, std::string(bytes)});
}

int PtyTerminal::deliver() {
  const long long now = now_ms();
  while (!held_answers_.empty() && held_answers_.front().due_ms <= now) {
    const std::string bytes = std::move(held_answers_.front().bytes);
    held_answers_.pop_front();
    to_program(bytes);
  }
  while (!to_terminal_.empty() && to_terminal_.front().due_ms <= now) {
    const std::string bytes = std::move(to_terminal_.front().bytes);
    to_terminal_.pop_front();
    feed(bytes.data(), bytes.size());
  }
  while (!to_program_.empty() && to_program_.front().due_ms <= now) {
    write_all(master_, to_program_.front().bytes);
    to_program_.pop_front();
  }
  long long next = -1;
  for (const auto* queue : {&to_terminal_, &to_program_, &held_answers_}) {
    if (!queue->empty() && (next < 0 || queue->front().due_ms < next)) {
      next = queue->front().due_ms;
    }
  }
  return next < 0 ? -1 : static_cast<int>(std::max(0LL, next - now));
}

bool PtyTerminal::relay_empty() const {
  return to_terminal_.empty() && to_program_.empty() && held_answers_.empty();
}

std::string PtyTerminal::left_for_the_shell() {
  termios modes{};
  if (::tcgetattr(slave_, &modes) != 0) return "(no terminal modes)";
  cfmakeraw(&modes);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  ::tcsetattr(slave_, TCSANOW, &modes);
  std::string left;
  char buf[256];
  for (ssize_t n; (n = ::read(slave_, buf, sizeof buf)) > 0;) left.append(buf, n);
  return left;
}

void PtyTerminal::send_down() {
  std::string keys;
  emulator_->typed = &keys;
  vterm_keyboard_key(emulator_->vt, VTERM_KEY_DOWN, VTERM_MOD_NONE);
  emulator_->typed = nullptr;
  send(keys);
}

void PtyTerminal::send(std::string_view bytes) {
  if (delay_ms_ != 0 || byte_gap_ms_ != 0) {
    to_program(bytes);
    deliver();
    return;
  }
  deliver();  // answers held until now go first
  // Keep reading while typing, so that a child busy writing cannot block us.
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd p[1] = {{master_, POLLOUT | POLLIN, 0}};
    if (::poll(p, 1, 1000) <= 0) continue;
    if (p[0].revents & POLLIN) pump(0);
    if (p[0].revents & POLLOUT) {
      const ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (w > 0)
        done += static_cast<std::size_t>(w);
      else if (w < 0 && errno != EINTR && errno != EAGAIN)
        return;
    }
  }
}

// libvterm 0.1.4 gets the repeat sequence (CSI n b) wrong when it runs up
// to the last column: the next character wraps a column early. Real
// terminals and curses agree on it, so the emulator is fed the repeated
// character spelled out instead.
void PtyTerminal::feed(const char* bytes, std::size_t n) {
  if (n > 0) last_output_at_ = Clock::now();
  raw_.append(bytes, n);
  answer_background_question();
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const char b = bytes[i];
    if (!emulator_->sequence.empty()) {
      emulator_->sequence.push_back(b);
      const std::string& seq = emulator_->sequence;
      if (seq.size() == 2 && b != '[') {
        out += seq;  // not a control sequence
        emulator_->sequence.clear();
      } else if (seq.size() > 2 && b >= 0x40 && b <= 0x7E) {
        if (b == 'b' && seq.find_first_not_of("0123456789", 2) == seq.size() - 1) {
          const int count = seq.size() > 3 ? std::stoi(seq.substr(2, seq.size() - 3)) : 1;
          for (int k = 0; k < count && k < 1000; ++k) out += emulator_->last_char;
        } else if (!emulator_->alternate_screen && is_alternate_screen_mode(seq)) {
          // Ignored whole, the cursor's save and restore included, as GNU
          // screen with altscreen off ignores it.
        } else {
          out += seq;
        }
        emulator_->sequence.clear();
      }
      continue;
    }
    if (b == '\x1b') {
      emulator_->sequence.push_back(b);
      continue;
    }
    out.push_back(b);
    const auto u = static_cast<unsigned char>(b);
    if (u >= 0x20 && u < 0x7F) {
      emulator_->last_char.assign(1, b);
    } else if (u >= 0xC0) {
      emulator_->last_char.assign(1, b);
    } else if (u >= 0x80 && u < 0xC0 && !emulator_->last_char.empty()) {
      emulator_->last_char.push_back(b);
    }
  }
  vterm_input_write(emulator_->vt, out.data(), out.size());
  if (!late_answer_.empty()) {
    held_answers_.push_back(
        {now_ms() + background_after_ms_ + answer_delay_ms_, std::move(late_answer_)});
    late_answer_.clear();
  }
}

// The question arrives before anything the program draws after it, so it
// is answered before libvterm answers the device attributes asked next.
void PtyTerminal::answer_background_question() {
  static constexpr std::string_view kQuestion = "\x1b]11;?";
  if (background_.empty()) return;
  for (std::size_t at = raw_.find(kQuestion, asked_up_to_); at != std::string::npos;
       at = raw_.find(kQuestion, at + 1)) {
    const std::string answer = "\x1b]11;" + background_ + "\x1b\\";
    if (background_after_ms_ == 0) {
      answer_to_program(answer);
    } else {
      late_answer_ = answer;  // after the attributes libvterm is about to give
    }
    asked_up_to_ = at + 1;
  }
  if (raw_.size() > kQuestion.size()) {
    asked_up_to_ = std::max(asked_up_to_, raw_.size() - kQuestion.size());
  }
}

bool PtyTerminal::pump(int timeout_ms) {
  const int due = deliver();
  pollfd p = {master_, POLLIN, 0};
  const int r = ::poll(&p, 1, due >= 0 && due < timeout_ms ? due : timeout_ms);
  if (r <= 0 || !(p.revents & POLLIN)) {
    deliver();
    return false;
  }
  char buf[4096];
  const ssize_t n = ::read(master_, buf, sizeof buf);
  if (n <= 0) return false;
  if (delay_ms_ != 0) {
    to_terminal_.push_back({now_ms() + delay_ms_, std::string(buf, static_cast<std::size_t>(n))});
    deliver();
    return true;
  }
  feed(buf, static_cast<std::size_t>(n));
  // Take whatever else is already there.
  while (pump(0)) {
  }
  return true;
}

bool PtyTerminal::wait_for(const std::function<bool()>& condition, int timeout_ms) {
  const long long deadline = now_ms() + timeout_ms;
  // A program waiting for a key shows nothing new until one comes: once it
  // has waited so, quiet, a little while (the keys sent last have reached
  // it by then), what the screen lacks will not come.
  constexpr long long kSettled = 300;
  long long quiet_since = -1;
  for (;;) {
    if (condition()) return true;
    // Bytes still on their way through the relay may change anything.
    const bool in_flight = !relay_empty();
    if (!in_flight && ended()) {
      while (pump(0)) {
      }
      return condition();
    }
    if (in_flight || !waiting_for_key()) {
      quiet_since = -1;
    } else if (quiet_since < 0) {
      quiet_since = now_ms();
    } else if (now_ms() - quiet_since >= kSettled) {
      while (pump(0)) {
      }
      return condition();
    }
    const long long left = deadline - now_ms();
    if (left <= 0) return condition();
    if (pump(static_cast<int>(std::min<long long>(left, 50)))) quiet_since = -1;
  }
}

bool PtyTerminal::ended() {
  return reap(false);
}

bool PtyTerminal::reap(bool block) {
  if (status_ || pid_ <= 0) return status_.has_value();
  int st = 0;
  rusage usage{};
  pid_t r;
  while ((r = ::wait4(pid_, &st, block ? 0 : WNOHANG, &usage)) < 0 && errno == EINTR) {
  }
  if (r != pid_) return false;
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  peak_rss_kib_ = usage.ru_maxrss;
  return true;
}

namespace {

std::string proc_file(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text, '\0');
  return text;
}

}  // namespace

// The program waits for a key in a poll without a time limit (a pause, a
// lock's wait and a partial key sequence have one). The program may be the
// process started or one it started and waits for (a shell around it).
bool PtyTerminal::waiting_for_key() const {
  std::vector<std::string> pids = {std::to_string(pid_)};
  while (!pids.empty()) {
    const std::string pid = pids.back();
    pids.pop_back();
    std::istringstream call(proc_file("/proc/" + pid + "/syscall"));
    std::string number, fds, count, timeout;
    call >> number >> fds >> count >> timeout;
    // The time limit is an int: -1 stands in the register as 32 bits.
    const bool no_limit = timeout == "0xffffffff" || timeout == "0xffffffffffffffff";
    if ((number == std::to_string(SYS_poll) && no_limit) ||
        (number == std::to_string(SYS_ppoll) && timeout == "0x0")) {
      return true;
    }
    std::istringstream children(proc_file("/proc/" + pid + "/task/" + pid + "/children"));
    for (std::string child; children >> child;) pids.push_back(child);
  }
  return false;
}

std::string PtyTerminal::read_until_quiet(int quiet_ms, int limit_ms) {
  const std::size_t from = raw_.size();
  const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(limit_ms);
  Clock::time_point quiet_from = Clock::now();
  for (;;) {
    const Clock::time_point now = Clock::now();
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - quiet_from);
    if (quiet.count() >= quiet_ms || now >= give_up) break;
    if (pump(quiet_ms - static_cast<int>(quiet.count()))) quiet_from = Clock::now();
  }
  return raw_.substr(from);
}

bool PtyTerminal::wait_for_text(int row, std::string_view utf8, int timeout_ms) {
  return wait_for([&] { return row_text(row).find(utf8) != std::string::npos; }, timeout_ms);
}

CellInfo PtyTerminal::cell(int col, int row) const {
  CellInfo info;
  VTermScreenCell c{};
  VTermPos pos{row - 1, col - 1};
  if (row < 1 || row > rows_ || col < 1 || col > cols_ ||
      !vterm_screen_get_cell(emulator_->screen, pos, &c)) {
    return info;
  }
  if (c.chars[0] == 0) c.chars[0] = ' ';  // a cell never written shows as a blank
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
    append_utf8(info.text, c.chars[i]);
  }
  if (VTERM_COLOR_IS_DEFAULT_FG(&c.fg)) {
    info.fg = -1;
  } else if (VTERM_COLOR_IS_INDEXED(&c.fg)) {
    info.fg = c.fg.indexed.idx;
  } else {
    info.fg = 256 + ((c.fg.rgb.red << 16) | (c.fg.rgb.green << 8) | c.fg.rgb.blue);
  }
  if (VTERM_COLOR_IS_DEFAULT_BG(&c.bg)) {
    info.bg = -1;
  } else if (VTERM_COLOR_IS_INDEXED(&c.bg)) {
    info.bg = c.bg.indexed.idx;
  } else {
    info.bg = 256 + ((c.bg.rgb.red << 16) | (c.bg.rgb.green << 8) | c.bg.rgb.blue);
  }
  info.bold = c.attrs.bold != 0;
  return info;
}

std::string PtyTerminal::row_text(int row) const {
  std::string s;
  for (int col = 1; col <= cols_; ++col) s += cell(col, row).text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string PtyTerminal::screen_text() const {
  std::string s;
  for (int row = 1; row <= rows_; ++row) s += row_text(row) + "\n";
  return s;
}

bool PtyTerminal::shows(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row) {
    if (row_text(row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

int PtyTerminal::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(emulator_->vt), &pos);
  return pos.col + 1;
}

int PtyTerminal::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(emulator_->vt), &pos);
  return pos.row + 1;
}

void PtyTerminal::resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(emulator_->vt, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyTerminal::signal(int sig) {
  if (!status_ && pid_ > 0) ::kill(pid_, sig);
}

std::optional<int> PtyTerminal::wait_exit(int timeout_ms) {
  const long long deadline = now_ms() + timeout_ms;
  while (!reap(false)) {
    const long long left = deadline - now_ms();
    if (left <= 0) return std::nullopt;
    pump(static_cast<int>(std::min<long long>(left, 20)));
  }
  while (pump(0)) {
  }
  return status_;
}

const std::string& PtyTerminal::raw_output() const {
  return raw_;
}
