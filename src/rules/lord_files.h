// SPDX-License-Identifier: MIT
// LORD's files and what this module does to them: the names of LORD's two
// files and of the files a directory is probed for, the IGM's entry in
// 3RDPARTY.DAT (its parts, which lord_registry.h also recognises it by)
// and its announcement in LOGNOW.TXT, and the append of both as one
// change. The menu's install and the commands both build on it; finding
// the entry among 3RDPARTY.DAT's bytes, and the edits that take it out or
// replace it, are lord_registry.h's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rules/settings_file.h"

// LORD's registry of the programs it runs, and its news of the day, both in
// the LORD directory.
inline constexpr const char* LORD_REGISTRY_FILE = "3RDPARTY.DAT";
inline constexpr const char* LORD_LOG_FILE = "LOGNOW.TXT";
// The journal of a change to them, beside them, while the change is made
// (see files/file_journal.h), and the name it is written under first.
inline constexpr const char* LORD_JOURNAL_FILE = "ORVEK.JNL";
inline constexpr const char* LORD_JOURNAL_TEMPORARY = "ORVEKJNL.$$$";

// What a directory typed as LORD's must hold, and one typed as this IGM's.
// The first is LORD's registry, spelt as it is looked for; messages spell
// it as LORD_PROBE_SHOWN.
inline constexpr const char* LORD_PROBE_FILE = "3RDParty.dat";
inline constexpr const char* LORD_PROBE_SHOWN = "3RDParty.DAT";
inline constexpr const char* MODULE_PROBE_FILE = "ORVEKCFG.EXE";

// The parts of the IGM's entry: its program, as the entry names it for
// LORD, the separator between the program and the LORD directory, and the
// IGM's name line (LORD's colour codes are a backquote and one character;
// they are LORD's), without its line end.
inline constexpr std::string_view MODULE_PROGRAM = "ORVEK.EXE";
inline constexpr std::string_view ENTRY_SEPARATOR = " * ";
inline constexpr std::string_view MODULE_NAME_LINE = "`%Qu`7or`8ix O`7rv`%ek";

// LORD's files in the LORD directory of the settings, by plain joining.
std::string registry_name(const Settings& s);
std::string log_name(const Settings& s);

// The two lines of the IGM's entry in 3RDPARTY.DAT, each ended by CR LF.
// Its first line is the module directory, ORVEK.EXE, " * " and the LORD
// directory; it is never cut (see lord_entry_fits).
std::string lord_entry(const Settings& s);

// LORD reads a line of 3RDPARTY.DAT as at most this many bytes.
inline constexpr std::size_t LORD_LINE_MAX = 255;
// True when the entry's first line for the directories of `s` is one LORD
// reads whole. A cut line would name another LORD directory, or none, so
// directories that do not fit are refused before anything is written.
bool lord_entry_fits(const Settings& s);
// What a refusal says: the directories are "too long for LORD's
// 3RDPARTY.DAT", with the length of the line they would make.
std::string lord_entry_too_long(const Settings& s);

// The two lines of the announcement in LOGNOW.TXT, each ended by CR LF.
std::string lord_announcement();

// Appends the entry to 3RDPARTY.DAT and the announcement to LOGNOW.TXT, as
// one change: either both files get their lines, or the program ends with
// a runtime error and neither keeps any (other programs' lines, written
// meanwhile, are always kept). Each file is locked from the moment its end
// is read until its lines are on the disk. False, with nothing opened,
// when the entry would not fit (lord_entry_fits).
bool append_to_lord(const Settings& s);

// 3RDPARTY.DAT in the LORD directory `lord_dir` (it must exist), read whole
// under a shared lock, so that no writer that honours it is half-way
// through. A change a killed run left half made there is finished first,
// or, with `dry_run`, foreseen: the bytes are then those the finishing
// would leave, and nothing is written.
std::string read_lord_registry(const std::string& lord_dir, bool dry_run);
