// orvek-install status: the stored settings, whether each directory passes
// its check, and the entries of this IGM in 3RDPARTY.DAT: one "key: value"
// line each, every key in every state (the manual page lists them), or
// the same as JSON.
#pragma once

#include "commands/report.h"

// The exit status: 0 the entry is in 3RDPARTY.DAT where LORD reads it, 1 it
// is not (or there are no settings to say where LORD is).
int status_command(Report& report);
