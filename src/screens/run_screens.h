// SPDX-License-Identifier: MIT
// The program run with no arguments: its menus, on the terminal.
#pragma once

// Opens the terminal, runs the main menu until the program ends, puts the
// terminal back, and gives the exit status.
int run_screens();
