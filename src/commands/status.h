// orvek-install status: the stored settings, whether each directory passes
// its check, and how often the entry is in 3RDPARTY.DAT.
#pragma once

#include "commands/report.h"

// The exit status: 0 the entry is in 3RDPARTY.DAT, 1 it is not (or there
// are no settings to say where LORD is).
int status_command(Report& report);
