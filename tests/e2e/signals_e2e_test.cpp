// SPDX-License-Identifier: MIT
// SIGHUP, SIGTERM and SIGINT delivered while the program waits in each of
// its screens: the status the signal calls for, the terminal's modes back,
// the last screen still shown, and the files either as they were or
// complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/figures.h"
#include "e2e/orvek_session.h"
#include "e2e/output_check.h"
#include "support/lord_bytes.h"
#include "support/screen_texts.h"
#include "support/stored_form.h"
#include "support/temp_dir.h"

namespace {

const std::string kOldRegistry = "OLD.EXE * C:\\LORD\\\r\n`%Old\r\n";
const std::string kOldLog = "  old news\r\n";

// What the settings file holds once the signal has ended the run.
enum class Settings { Old, Emptied, Absent };

struct Screen {
  const char* name;
  const char* keys;    // typed at the main menu to reach the screen
  int row;             // a row of the screen, to know it stands
  std::string text;    // and what that row holds, also after the end
  bool with_settings;  // an earlier configuration is on disk
  Settings settings;   // the settings file after the end
  bool installed;      // LORD's files hold the new lines after the end
};

const Screen kScreens[] = {
    {"MainMenu", "", 6, kMainQuit, true, Settings::Old, false},
    {"QuitConfirmation", "q", 10, kQuitQuestion, true, Settings::Old, false},
    {"ConfigurationMenu", "c", 8, kConfigQuit, true, Settings::Emptied, false},
    {"LordDirectoryInput", "cl/half", 11, "/half", true, Settings::Emptied, false},
    {"ModuleDirectoryInput", "cm/half", 11, "/half", true, Settings::Emptied, false},
    {"SysopNameInput", "csname", 11, "name", true, Settings::Emptied, false},
    {"BbsNameInput", "cbboard", 11, "board", true, Settings::Emptied, false},
    {"PauseAfterWrongDirectory", "cl/nowhere/\r", 12, lord_miss("/nowhere/"), true,
     Settings::Emptied, false},
    {"PauseAfterModuleMiss", "cm/nowhere/\r", 12, module_miss("/nowhere/"), true, Settings::Emptied,
     false},
    {"PauseAfterInstall", "i", 1, kInstalled, true, Settings::Old, true},
    {"RunConfigFirstWait", "i", 1, kRunConfigFirst, false, Settings::Absent, false},
};

struct Delivery {
  int signal;
  int status;
};
constexpr Delivery kSignals[] = {{SIGHUP, 129}, {SIGTERM, 143}, {SIGINT, 255}};

// Readable names in failure messages.
void PrintTo(const Screen& s, std::ostream* os) {
  *os << s.name;
}
void PrintTo(const Delivery& d, std::ostream* os) {
  *os << "signal " << d.signal;
}

class SignalInScreen : public testing::TestWithParam<std::tuple<Screen, Delivery>> {};

TEST_P(SignalInScreen, EndsCleanlyWithTheFilesWhole) {
  const auto& [screen, delivery] = GetParam();
  OrvekSession s;
  PtyTerminal& t = s.term();
  const std::string work = s.work_dir();
  const std::string lord = work + "/lord/";
  const std::string module = work + "/module/";
  std::filesystem::create_directories(lord);
  std::filesystem::create_directories(module);
  write_file(lord + "3RDPARTY.DAT", kOldRegistry);
  write_file(lord + "LOGNOW.TXT", kOldLog);
  write_file(module + "ORVEKCFG.EXE", "");
  const std::string old_settings =
      stored_form("SYSOP\r\nBBS\r\n" + lord + "\r\n" + module + "\r\n");
  if (screen.with_settings) write_file(work + "/ORVEK.DAT", old_settings);

  ASSERT_TRUE(s.wait_for_menu());
  t.send(screen.keys);
  ASSERT_TRUE(t.wait_for_text(screen.row, screen.text, 5000)) << t.row_text(screen.row);
  s.signal_program(delivery.signal);
  ASSERT_EQ(s.wait_end(), delivery.status);

  EXPECT_EQ(s.modes_after(), s.modes_before());
  if (delivery.signal == SIGINT && std::string(screen.name) == "PauseAfterInstall") {
    // A break during a pause is taken at the next write, the first of the
    // menu that follows it: "^C" stands alone at the top left, in the
    // menu's dark grey (#5F5F5F with 256 colours).
    EXPECT_EQ(t.row_text(1), "^C");
    EXPECT_EQ(t.row_text(2), "");
    EXPECT_EQ(t.cell(1, 1).fg, 59);
  } else {
    EXPECT_NE(t.row_text(screen.row).find(screen.text), std::string::npos)
        << "last screen kept; row " << screen.row << ": " << t.row_text(screen.row);
  }
  if (delivery.signal == SIGINT) {
    // Ctrl-Break writes ^C at the cursor before the end.
    bool caret = false;
    for (int r = 1; r <= 25; ++r) caret = caret || t.row_text(r).find("^C") != std::string::npos;
    EXPECT_TRUE(caret);
  }

  switch (screen.settings) {
    case Settings::Old:
      EXPECT_EQ(read_file(work + "/ORVEK.DAT"), old_settings);
      break;
    case Settings::Emptied:  // the configuration screen empties it on entry
      EXPECT_TRUE(std::filesystem::exists(work + "/ORVEK.DAT"));
      EXPECT_EQ(read_file(work + "/ORVEK.DAT"), "");
      break;
    case Settings::Absent:
      EXPECT_FALSE(std::filesystem::exists(work + "/ORVEK.DAT"));
      break;
  }
  if (screen.installed) {
    EXPECT_EQ(read_file(lord + "3RDPARTY.DAT"), kOldRegistry + expected_entry(module, lord));
    EXPECT_EQ(read_file(lord + "LOGNOW.TXT"), kOldLog + kAnnouncement);
  } else {
    EXPECT_EQ(read_file(lord + "3RDPARTY.DAT"), kOldRegistry);
    EXPECT_EQ(read_file(lord + "LOGNOW.TXT"), kOldLog);
  }
  for (const char* temporary : {"/encode.$$$", "/decode.$$$"}) {
    EXPECT_FALSE(std::filesystem::exists(work + temporary)) << temporary;
  }
  figures().raw_check_done();
  const auto problems = unsafe_output(t.raw_output(), "xterm-256color", true);
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
}

INSTANTIATE_TEST_SUITE_P(EachScreen, SignalInScreen,
                         testing::Combine(testing::ValuesIn(kScreens), testing::ValuesIn(kSignals)),
                         [](const auto& info) {
                           const int sig = std::get<1>(info.param).signal;
                           return std::string(std::get<0>(info.param).name) +
                                  (sig == SIGHUP    ? "_HUP"
                                   : sig == SIGTERM ? "_TERM"
                                                    : "_INT");
                         });

// Every other signal whose default ends the process: the terminal is put
// back, then the program ends by the signal itself, as its default would,
// so that the shell sees it (128 + the signal).
struct Ending {
  const char* name;
  int signal;
};
const Ending kEndings[] = {
    {"QUIT", SIGQUIT}, {"USR1", SIGUSR1},   {"USR2", SIGUSR2},     {"ALRM", SIGALRM},
    {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ},   {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF},
    {"IO", SIGIO},     {"RTMIN", SIGRTMIN}, {"TERM", SIGTERM},     {"HUP", SIGHUP},
};

void PrintTo(const Ending& e, std::ostream* os) {
  *os << "SIG" << e.name;
}

class EndingSignal : public testing::TestWithParam<Ending> {
 protected:
  // Signals that dump core would leave a core file in the test's folders.
  void SetUp() override {
    rlimit none{0, 0};
    ::getrlimit(RLIMIT_CORE, &saved_);
    none.rlim_max = saved_.rlim_max;
    ::setrlimit(RLIMIT_CORE, &none);
  }
  void TearDown() override { ::setrlimit(RLIMIT_CORE, &saved_); }
  rlimit saved_{};
};

TEST_P(EndingSignal, RestoresTheTerminalAndEndsByTheSignal) {
  const Ending e = GetParam();
  OrvekSession s;
  PtyTerminal& t = s.term();
  ASSERT_TRUE(s.wait_for_menu());
  s.signal_program(e.signal);
  ASSERT_EQ(s.wait_end(), 128 + e.signal);
  EXPECT_EQ(s.modes_after(), s.modes_before());
  EXPECT_EQ(t.row_text(6), kMainQuit) << "last screen kept";
}

INSTANTIATE_TEST_SUITE_P(AtTheMenu, EndingSignal, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// A second installer in the same directory holds the lock: the program
// waits for it, and a signal ends that wait at once.
TEST(SignalInLockWait, EndsTheWaitAndRestoresTheTerminal) {
  OrvekSession s;
  PtyTerminal& t = s.term();
  const int dir = ::open(s.work_dir().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  ASSERT_EQ(::flock(dir, LOCK_EX), 0);  // as the other installer would
  ASSERT_TRUE(s.wait_for_menu());
  t.send("c");  // emptying the settings file needs the lock
  t.wait_for([] { return false; }, 300);
  EXPECT_EQ(t.row_text(6), kMainQuit) << "still waiting, the menu still shown";
  s.signal_program(SIGTERM);
  EXPECT_EQ(s.wait_end(1500), 143) << "well before the wait would give up";
  ::close(dir);
  EXPECT_EQ(s.modes_after(), s.modes_before());
  EXPECT_EQ(t.row_text(6), kMainQuit);
}

}  // namespace
