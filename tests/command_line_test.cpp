// --help and --version, run as a user runs them: the real binary, with no
// terminal at all, its standard output read back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/version.h"

namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return s;
}

// Runs the installer in a session of its own (so it has no controlling
// terminal) with standard output on `out_path`, or on a pipe when empty.
Result run(const std::vector<std::string>& args, const char* out_path = nullptr) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    const int target = out_path != nullptr ? ::open(out_path, O_WRONLY) : out[1];
    ::dup2(target, 1);
    ::dup2(err[1], 2);
    std::vector<char*> argv{const_cast<char*>(ORVEK_INSTALLER_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Result r;
  r.out = drain(out[0]);
  r.err = drain(err[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

TEST(CommandLine, HelpSaysWhatWhereKeysFilesAndStatuses) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const Result r = run({option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: orvek-install [OPTION]\n", 0), 0u) << r.out;
    for (const char* needle :
         {"Install the Quorix Orvek IGM into LORD", "module's directory", "--help", "--version",
          "\n  C  configure", "\n  I  install", "\n  Q  quit", "Ctrl-C", "ORVEK.DAT", "encode.$$$",
          "3RDPARTY.DAT", "LOGNOW.TXT", "\n  0 ", "\n  1 ", "\n  255 ", "Runtime error NNN"}) {
      EXPECT_NE(r.out.find(needle), std::string::npos) << needle;
    }
    for (std::size_t start = 0, end; start < r.out.size(); start = end + 1) {
      end = r.out.find('\n', start);
      EXPECT_LE(end - start, 79u) << "line too wide for a terminal: "
                                  << r.out.substr(start, end - start);
    }
  }
}

TEST(CommandLine, VersionLeadsWithNameAndVersion) {
  const Result r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind(std::string("orvek-install ") + ORVEK_VERSION + "\n", 0), 0u) << r.out;
}

TEST(CommandLine, OptionWinsOverOtherArguments) {
  const Result r = run({"extra", "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("orvek-install ", 0), 0u) << r.out;
}

TEST(CommandLine, HelpThatCannotBeWrittenFails) {
  const Result r = run({"--help"}, "/dev/full");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
