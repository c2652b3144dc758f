// LORD's two files and what the installer adds to them: the IGM's entry in
// 3RDPARTY.DAT and an announcement in LOGNOW.TXT, both in the LORD
// directory of the settings.
#pragma once

#include <string>

#include "rules/settings_file.h"

// The two lines of the IGM's entry in 3RDPARTY.DAT, each ended by CR LF.
std::string lord_entry(const Settings& s);

// The two lines of the announcement in LOGNOW.TXT, each ended by CR LF.
std::string lord_announcement();

// Appends the entry to 3RDPARTY.DAT and the announcement to LOGNOW.TXT, as
// one change: either both files get their lines, or the program ends with
// a runtime error and neither keeps any (other programs' lines, written
// meanwhile, are always kept). Each file is locked from the moment its end
// is read until its lines are on the disk.
void append_to_lord(const Settings& s);
