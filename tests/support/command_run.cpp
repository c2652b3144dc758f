// SPDX-License-Identifier: MIT
#include "support/command_run.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/result_schema.h"

namespace {

// Runs a program in a child process, collects its two output streams through pipes and reports how
// it ended. start_command forks and returns the read ends while the program runs; finish_command
// must then be called once, as it reads and closes both pipes and reaps the child. Reading goes on
// until no process holds a write end, which is why the parent closes its own right after the fork.
std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return s;
}

}  // namespace

StartedCommand start_command(const std::string& binary, const std::vector<std::string>& args,
                             const CommandOptions& options) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    // The child leaves by _exit, so it does not run the test program's exit handlers or flush its
    // copied buffers. The codes 126, 125 and 127 tell a failed chdir, change of user and exec
    // apart.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    // The groups go first: once setuid has given up root, the other two calls would be refused.
    if (options.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(125);
    }
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    // With a stdout_path nothing is written to the pipe, and the result's out stays empty.
    const int target =
        options.stdout_path != nullptr ? ::open(options.stdout_path, O_WRONLY) : out[1];
    ::dup2(target, 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    // execv wants an array of non-const pointers ended by a null, but does not change the strings.
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("TERM");
    ::execv(argv[0], argv.data());
    // Said where the test shows the program's errors, beside the 127.
    const std::string why = "cannot run " + binary + ": " + std::strerror(errno) + "\n";
    [[maybe_unused]] const ssize_t n = ::write(2, why.data(), why.size());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
  return {pid, out[0], err[0], json};
}

CommandResult finish_command(const StartedCommand& started) {
  CommandResult r;
  r.out = drain(started.out);
  r.err = drain(started.err);
  int st = 0;
  ::waitpid(started.pid, &st, 0);
  // A program ended by signal 9 gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  // Called for its checks alone; what it returns is not used.
  if (started.json) parsed_result(r.out);
  return r;
}

CommandResult run_as_script(const std::string& binary, const std::vector<std::string>& args,
                            const CommandOptions& options) {
  return finish_command(start_command(binary, args, options));
}
