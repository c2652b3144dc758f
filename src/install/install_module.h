// Registers the IGM with LORD: its entry goes to LORD's 3RDPARTY.DAT and an
// announcement to LORD's LOGNOW.TXT, from the directories in the settings.
#pragma once

#include <string>

#include "config/settings_file.h"

// The two lines of the IGM's entry in 3RDPARTY.DAT, each ended by CR LF.
std::string lord_entry(const Settings& s);

// The two lines of the announcement in LOGNOW.TXT, each ended by CR LF.
std::string lord_announcement();

// Refuses without a settings file; otherwise appends both texts, shows
// that it is done for two seconds and returns.
void install_module();
