// SPDX-License-Identifier: MIT
// The built installer, as the end-to-end tests run it.
#pragma once

#include <string>

// Path of the built orvek-install: the build's own, or, when the tests run
// as root in a tree another user cannot reach, a copy that user can run.
std::string orvek_binary();
