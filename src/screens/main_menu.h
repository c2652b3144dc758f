// SPDX-License-Identifier: MIT
// The installer's main menu: the outermost loop of the program.
#pragma once

// Draws the menu and acts on keys until the operator confirms the quit,
// which ends the program (see program_exit.h): it never returns.
[[noreturn]] void main_menu();

// Asks "Really Wanna Quit  Y/N  ?"; "Y" ends the program with status 0,
// any other key returns to the menu.
void confirm_quit();
