// SPDX-License-Identifier: MIT
// Registers the IGM with LORD: its entry goes to LORD's 3RDPARTY.DAT and an
// announcement to LORD's LOGNOW.TXT, from the directories in the settings.
#pragma once

// Refuses without a settings file; otherwise appends both texts, shows
// that it is done for two seconds and returns. A second installer in the
// same directory is kept out while it works (settings_lock.h).
void install_module();
