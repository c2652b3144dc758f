// LORD's two files, as the installer changes them: the IGM's entry in
// 3RDPARTY.DAT and the announcement in LOGNOW.TXT.
#pragma once

#include <string>

#include "config/settings_file.h"

// The two lines of the IGM's entry in 3RDPARTY.DAT, each ended by CR LF.
std::string lord_entry(const Settings& s);

// The two lines of the announcement in LOGNOW.TXT, each ended by CR LF.
std::string lord_announcement();

// Appends the entry to the LORD directory's 3RDPARTY.DAT and the
// announcement to its LOGNOW.TXT: both or neither (a failure on the way
// takes back what was appended), each on the disk when this returns.
void append_to_lord(const Settings& s);
