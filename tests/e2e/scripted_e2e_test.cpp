// SPDX-License-Identifier: MIT
// The commands as a configuration tool drives them, the real binary run as
// a script runs it: statuses a script can act on (a lock held, a signal),
// one JSON object on standard output, a --diff that patch refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cli_board.h"
#include "support/child_process.h"
#include "support/command_run.h"
#include "support/result_schema.h"

namespace {

using namespace cli_board;

// A program that keeps 3RDPARTY.DAT locked (as another door tool writing it
// would), in a process of its own: this one reads the file, and closing
// any descriptor of a file lets go of a process's locks on it.
class LockHolder {
 public:
  explicit LockHolder(const std::string& file) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(file.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) ::_exit(1);
      [[maybe_unused]] const ssize_t n = ::write(ready[1], "x", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte;
    held_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// Install and uninstall wait for the lock a few seconds, then end with a
// status of their own (the 33 in the line) and nothing written.
TEST(CommandsEndToEnd, ALockAnotherProgramKeepsIsWaitedForThenError33) {
  Board b;
  b.configure();
  ASSERT_EQ(b.run({"install"}).status, 0);
  const LockHolder holder(b.lord() + "3RDPARTY.DAT");
  ASSERT_TRUE(holder.held()) << "the lock holder did not get its lock";
  const Snapshot before = b.snapshot();
  for (const char* command : {"uninstall", "status"}) {
    SCOPED_TRACE(command);
    const Result r = b.run({command, "--json"});
    EXPECT_EQ(r.status, 4) << "a lock held has a status of its own";
    EXPECT_NE(r.err.find("(runtime error 033 at "), std::string::npos) << r.err;
    // The JSON carries the DOS number and the file.
    EXPECT_NE(r.out.find("\"failed\":true"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"dos_error\":33,\"file\":\"" + b.lord() + "3RDPARTY.DAT\""),
              std::string::npos)
        << r.out;
    EXPECT_EQ(b.snapshot(), before);
  }
}

// SIGINT, SIGTERM or SIGHUP while a command waits: what it was about is
// taken back (nothing was written yet), it says so, and it dies by the
// signal, so that the calling shell sees it. One ignored when the command
// was started stays ignored.
TEST(CommandsEndToEnd, ASignalEndsACommandAsTheShellSeesIt) {
  Board b;
  b.configure();
  ASSERT_EQ(b.run({"install"}).status, 0);
  const LockHolder holder(b.lord() + "3RDPARTY.DAT");
  ASSERT_TRUE(holder.held());
  const Snapshot before = b.snapshot();
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const Started waiting = start_in(b.work(), {"install", "--again", "--json"});
    ASSERT_TRUE(wait_until_waiting_on(waiting.pid, b.lord() + "3RDPARTY.DAT")) << "it waits";
    ::kill(waiting.pid, sig);
    const Result r = finish_command(waiting);
    EXPECT_EQ(r.status, 128 + sig);
    const std::string name = std::string("\"signal\":\"SIG") + sigabbrev_np(sig) + "\"";
    EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"finished\":false,\"taken_back\":true"), std::string::npos) << r.out;
    // Not done: a script reading "failed" is told so, and finds install's
    // keys, null where nothing was known yet.
    EXPECT_NE(r.out.find("\"failed\":true"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"entry\":null,\"announced\":null"), std::string::npos) << r.out;
    // The end is a warning too, in the JSON and on standard error.
    const std::string said = std::string("Ended by SIG") + sigabbrev_np(sig) +
                             ": the change under way was taken back; nothing of it stays.";
    EXPECT_EQ(parsed_result(r.out)["warnings"], Json::array({said})) << r.out;
    EXPECT_NE(r.err.find("orvek-install: " + said + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(b.snapshot(), before);
  }
  const Started plain = start_in(b.work(), {"uninstall"});
  ASSERT_TRUE(wait_until_waiting_on(plain.pid, b.lord() + "3RDPARTY.DAT")) << "it waits";
  ::kill(plain.pid, SIGINT);
  const Result r = finish_command(plain);
  EXPECT_EQ(r.status, 128 + SIGINT) << "not the screens' 255";
  EXPECT_EQ(r.out, "Ended by SIGINT: the change under way was taken back; nothing of it stays.\n");
  EXPECT_EQ(r.err,
            "orvek-install: Ended by SIGINT: the change under way was taken back; nothing of it "
            "stays.\n");

  // Started with SIGINT ignored, as a shell starts "cmd &": the command
  // waits out the lock and ends by itself.
  ::signal(SIGINT, SIG_IGN);
  const Started background = start_in(b.work(), {"uninstall"});
  ::signal(SIGINT, SIG_DFL);
  ASSERT_TRUE(wait_until_waiting_on(background.pid, b.lord() + "3RDPARTY.DAT")) << "it waits";
  ::kill(background.pid, SIGINT);
  EXPECT_EQ(finish_command(background).status, 4);
  EXPECT_EQ(b.snapshot(), before);
}

// The settings cannot be saved where they live (the IGM's directory is not
// the user's to write): --check says so, and the real run, which fails,
// leaves LORD's files and ORVEK.DAT byte for byte as they were, and says
// that nothing changed. The same with the entry already there.
TEST(CommandsEndToEnd, AnInstallThatCannotSaveChangesNoFileAndTheCheckForetellsIt) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the installer as another user";
  }
  Board b;
  b.configure();
  const std::string root = b.work().substr(0, b.work().size() - std::string("/igm/").size());
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(b.work().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((b.work() + "ORVEK.DAT").c_str(), 0644), 0);
  for (const char* name : {"", "3RDPARTY.DAT", "LOGNOW.TXT"}) {
    ASSERT_EQ(::chown((b.lord() + name).c_str(), 65534, 65534), 0) << name;
  }
  CommandOptions as_user;
  as_user.cwd = b.work();
  as_user.unprivileged = true;
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "entry present" : "entry absent");
    if (installed) {
      ASSERT_EQ(b.run({"install"}).status, 0);
    }
    const Snapshot before = b.snapshot();
    Result r =
        run_as_script(orvek_binary(), {"install", "--check", "--sysop", "New", "--json"}, as_user);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot save the settings in ORVEK.DAT: access denied"), std::string::npos)
        << r.err;
    r = run_as_script(orvek_binary(), {"install", "--sysop", "New", "--json"}, as_user);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.out.find("\"changed\":false,\"check\":false,\"failed\":true"), std::string::npos)
        << r.out;
    EXPECT_EQ(b.snapshot(), before);
  }
}

// One JSON object on standard output, whatever happens, and "changed" tells
// a change from none, also where -q would say nothing. Every object holds
// every key of its command (the schema's check, in finish_command, sees
// to the rest).
TEST(CommandsEndToEnd, JsonTellsChangedFromUnchanged) {
  Board b;
  Result r = b.run({"install", "--json", "-q", "--lord-dir", b.lord(), "--module-dir", b.work(),
                    "--sysop", "jo", "--bbs", "board"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"command\":\"install\",\"schema\":1,", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one object, one line";
  Json j = parsed_result(r.out);
  EXPECT_EQ(j["changed"], true);
  EXPECT_EQ(j["entry"], "added");
  EXPECT_EQ(j["diff"], nullptr);
  j = parsed_result(b.run({"install", "--json"}).out);
  EXPECT_EQ(j["changed"], false);
  EXPECT_EQ(j["entry"], "present");
  r = b.run({"status", "--json"});
  EXPECT_EQ(r.status, 0);
  j = parsed_result(r.out);
  EXPECT_EQ(j["entries"], 1);
  EXPECT_EQ(j["stale_entries"], 0);
  EXPECT_EQ(j["hidden_entries"], 0);
  EXPECT_EQ(j["installed"], true);
  // A failed check and a usage error are objects too, with the command's
  // keys (null) and the file a check failed on.
  r = b.run({"configure", "--json", "--lord-dir", b.work()});
  EXPECT_EQ(r.status, 1);
  j = parsed_result(r.out);
  EXPECT_EQ(j["failed"], true);
  EXPECT_EQ(j["settings_changed"], nullptr);
  EXPECT_EQ(j["file"], b.work() + "3RDParty.dat");
  EXPECT_EQ(j.value("message", "").rfind("--lord-dir: 3RDParty.DAT not found in ", 0), 0u) << r.out;
  r = b.run({"status", "--json", "--again"});
  EXPECT_EQ(r.status, 2);
  j = parsed_result(r.out);
  EXPECT_EQ(j["failed"], true);
  EXPECT_EQ(j.value("message", "").rfind("option '--again' does not apply", 0), 0u) << r.out;
}

// --diff is not a patch: patch refuses it, and leaves the files alone.
TEST(CommandsEndToEnd, PatchRefusesADiff) {
  if (::system("command -v patch >/dev/null 2>&1") != 0) GTEST_SKIP() << "no patch program";
  Board b;
  b.configure();
  ASSERT_EQ(b.run({"install"}).status, 0);
  ASSERT_EQ(b.run({"install", "--again"}).status, 0);
  const Snapshot before = b.snapshot();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"install", "--diff", "--again"}, {"uninstall", "--diff"}}) {
    SCOPED_TRACE(args[0]);
    const Result r = b.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    write_file(b.work() + "change.txt", r.out);
    const std::string patch = "cd '" + b.lord() + "' && patch -p0 -f --dry-run < '" + b.work() +
                              "change.txt' >/dev/null 2>&1";
    EXPECT_NE(::system(patch.c_str()), 0) << r.out;
    fs::remove(b.work() + "change.txt");
  }
  EXPECT_EQ(b.snapshot(), before);
}

}  // namespace
