// SPDX-License-Identifier: MIT
// Where this build put what the tests run, and where its sources are:
// defined in a small file CMake writes into the build tree
// (build_paths.cpp), so that no test's own file carries a path of the
// tree, and every clone compiles them alike and finds them in the cache.
#pragma once

extern const char* const kInstallerPath;  // the built orvek-install
extern const char* const kSourceDir;      // the top of the source tree
// The libraries the fault tests preload into the installer, colon-separated
// (tests/faults only).
extern const char* const kFaultPreload;
