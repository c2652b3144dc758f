/*
 * Defines configure_screen with an empty body; a call returns at once.
 */
#include "config/configure_screen.h"

void configure_screen() {}
