// SPDX-License-Identifier: MIT
// The texts the screens show, written out by hand once for every test that
// expects them, in-process or end to end, rather than taken from the code
// under test: a change of a message is a change here and in the source.
#pragma once

#include <algorithm>
#include <string>

// The main menu.
inline const std::string kMainTitle = "Quorix Orvek LORD IGM Installation";  // from column 23
inline const std::string kMainConfigure = "[C] Configure Quorix Orvek  <- DO FIRST!";
inline const std::string kMainInstall = "[I] Install IGM";
inline const std::string kMainQuit = "[Q] Quit";
inline const std::string kQuitQuestion = "Really Wanna Quit [Y/N] ?";

// The configuration menu and its dialogues.
inline const std::string kConfigTitle = "Please enter your configuration information ...";
inline const std::string kConfigLord = "[L] Path to Lord";
inline const std::string kConfigModule = "[M] Path to Quorix Orvek IGM";
inline const std::string kConfigSysop = "[S] Sysops Name";
inline const std::string kConfigBbs = "[B] BBS Name";
inline const std::string kConfigQuit = "[Q] Quit & Save";
inline const std::string kLordPrompt =
    "Please enter full path to your LORD dir (including slash) :";
inline const std::string kModulePrompt = "Please enter full path to this IGM (including slash) :";
inline const std::string kSysopPrompt = "Please enter your name :";
inline const std::string kBbsPrompt = "Please enter BBS name :";
// A directory without the file it must hold, as the dialogue shows it.
inline std::string lord_miss(const std::string& dir) {
  return "3RDParty.DAT not found in " + dir;
}
inline std::string module_miss(const std::string& dir) {
  return "Main Executables not found in " + dir;
}

// The install.
inline const std::string kInstalled = "Quorix Orvek IGM successfully installed ...";
inline const std::string kRunConfigFirst = "Please run CONFIG first!!";

// The line a runtime error ends the screens with, up to its address
// ("Runtime error 002 at "), and the pattern of the whole line.
inline std::string runtime_error_start(int code) {
  std::string digits = std::to_string(code);
  return "Runtime error " + std::string(3 - std::min<std::size_t>(3, digits.size()), '0') + digits +
         " at ";
}
inline const std::string kRuntimeErrorPattern =
    R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\n)";

// The settings lock held by another run, as standard error tells it.
inline const std::string kSettingsLockBusy =
    "orvek-install: cannot lock the current directory: another program holds its lock\n";
