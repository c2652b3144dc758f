// SPDX-License-Identifier: MIT
// The configuration screen: the operator sets the LORD directory, this
// IGM's directory, their name and the BBS name, in any order, then saves.
#pragma once

// Empties the settings file at once; Quit & Save writes the four fields.
void configure_screen();
