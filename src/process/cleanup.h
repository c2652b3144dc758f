// SPDX-License-Identifier: MIT
// What must be put back however the program ends, registered once by the
// layer that changed it (the terminal registers its restore), run once by
// whichever way out comes first: main, the end by a signal, or exit().
#pragma once

// Adds `put_back` to the list. Each function must be safe to call more than
// once and must not throw.
void cleanup_register(void (*put_back)());

// Runs every registered function, the last registered first.
void cleanup_run();
