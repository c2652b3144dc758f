// SPDX-License-Identifier: MIT
// The bytes the installer must add to LORD's files, written out by hand
// once for every test that checks them, rather than taken from the code
// under test.
#pragma once

#include <string>

// The two lines appended to LOGNOW.TXT: 81 and 48 bytes, each with CR LF.
inline constexpr char kAnnouncementBytes[] =
    "  `8A crazed old man spread rumors about an old `%Q`7u`8or`7i`%x O`7r`8v`7e`%k ..\r\n"
    "                                 `8\xFA`7\xF9`%\xFE`7\xF9`8\xFA\r\n";
static_assert(sizeof kAnnouncementBytes - 1 == 81 + 2 + 48 + 2);
inline const std::string kAnnouncement = kAnnouncementBytes;

// The IGM's name in LORD's colours, and the second line of the entry in
// 3RDPARTY.DAT, which holds it.
inline const std::string kModuleName = "`%Qu`7or`8ix O`7rv`%ek";
inline const std::string kEntryName = kModuleName + "\r\n";

// The whole entry for a module directory and a LORD directory, each as the
// settings hold it (with its trailing slash, or empty).
inline std::string expected_entry(const std::string& module_dir, const std::string& lord_dir) {
  return module_dir + "ORVEK.EXE * " + lord_dir + "\r\n" + kEntryName;
}
