// SPDX-License-Identifier: MIT
// A change a killed run of this directory left half made, found before the
// settings are read: the settings it was saving (still staged under
// "encode.$$$") or the ones stored name the LORD directory whose journal
// holds it, and that journal puts the settings in place with LORD's files.
#pragma once

// Finishes such a change first (or, `dry_run`, only says so), so that the
// settings a command reads next are the ones the change leaves, and
// removes a staged copy that no journal named (its run died before its
// change began). The stored settings are looked at only with
// `stored_too`: the menu's install reads them its own way, a file it
// cannot open being no settings, and finishes a change in their LORD
// directory as it changes LORD's files. Holds the lock of settings_lock.h.
void finish_change_left_here(bool dry_run, bool stored_too = true);
