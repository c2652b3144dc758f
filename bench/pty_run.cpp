// SPDX-License-Identifier: MIT
#include "pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "process/write_all.h"
#include "vt_screen.h"

namespace {

double now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Reads until the program has sent nothing for quiet_ms (or has closed the
// terminal). Returns the bytes; *last is the time the last of them came.
std::string read_until_quiet(int fd, int quiet_ms, double* last, bool* closed) {
  std::string got;
  const double give_up = now_ms() + 10000;
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    const int n = ::poll(&p, 1, quiet_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got;
    char buf[65536];
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r > 0) {
      got.append(buf, static_cast<std::size_t>(r));
      *last = now_ms();
      if (*last > give_up) return got;
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      *closed = true;  // EIO once the program and its children are gone
      return got;
    }
  }
}

// Waits up to ms for the child to end; true once it has been reaped.
bool reap(pid_t pid, int ms, int* status, rusage* usage) {
  const double until = now_ms() + ms;
  for (;;) {
    int st = 0;
    const pid_t r = ::wait4(pid, &st, WNOHANG, usage);
    if (r == pid) {
      *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return true;
    }
    if (now_ms() >= until) return false;
    ::usleep(2000);
  }
}

}  // namespace

PtyRun pty_run(const PtySubject& subject, const PtyRunOptions& options) {
  PtyRun run;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  termios tio;
  ::tcgetattr(STDIN_FILENO, &tio);  // only a starting point; fixed below
  tio.c_iflag = ICRNL | IXON | IUTF8;
  tio.c_oflag = subject.raw_output ? 0 : (OPOST | ONLCR);
  tio.c_cflag = CS8 | CREAD;
  tio.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  cfsetispeed(&tio, B38400);
  cfsetospeed(&tio, B38400);
  tio.c_cc[VINTR] = 3;
  tio.c_cc[VQUIT] = 28;
  tio.c_cc[VERASE] = 127;
  tio.c_cc[VKILL] = 21;
  tio.c_cc[VEOF] = 4;
  tio.c_cc[VSUSP] = 26;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;

  int master = -1;
  const double start = now_ms();
  const pid_t pid = ::forkpty(&master, nullptr, &tio, &ws);
  if (pid < 0) return run;
  if (pid == 0) {
    if (!subject.dir.empty() && ::chdir(subject.dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", options.term.c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("COLUMNS");
    ::unsetenv("LINES");
    std::vector<char*> argv;
    for (const auto& a : subject.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }

  VtScreen screen(options.rows, options.cols);
  bool closed = false;
  double last = start;
  std::string out = read_until_quiet(master, options.quiet_ms, &last, &closed);
  run.first.bytes = out.size();
  run.first.ms = out.empty() ? 0 : last - start;
  run.first.reached = !out.empty();
  run.first.raw = out;
  screen.feed(out);
  run.first.screen = screen.signature();

  bool going = !closed;
  for (const PtyStep& step : subject.steps) {
    PtyAnswer answer;
    if (going) {
      write_all(master, step.down_key ? screen.down_key() : step.keys);
      const double sent = now_ms();
      last = sent;
      out = read_until_quiet(master, options.quiet_ms, &last, &closed);
      answer.bytes = out.size();
      answer.raw = out;
      answer.ms = out.empty() ? 0 : last - sent;
      screen.feed(out);
      answer.screen = screen.signature();
      answer.reached = step.expect.empty() || screen.text().find(step.expect) != std::string::npos;
      going = answer.reached && !closed;
    }
    run.steps.push_back(answer);
  }

  if (!closed) {
    write_all(master, subject.quit_keys);
    read_until_quiet(master, options.quiet_ms, &last, &closed);
  }
  rusage usage{};
  if (!reap(pid, 2000, &run.status, &usage)) {
    ::kill(pid, SIGTERM);
    read_until_quiet(master, 50, &last, &closed);
    if (!reap(pid, 1000, &run.status, &usage)) {
      ::kill(pid, SIGKILL);
      reap(pid, 5000, &run.status, &usage);
    }
  }
  run.peak_rss_kib = usage.ru_maxrss;
  ::close(master);
  return run;
}
