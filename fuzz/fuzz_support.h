// SPDX-License-Identifier: MIT
// What the fuzz targets share: how an invariant fails, a fresh working
// directory, and plain whole-file reads and writes that bypass the layer
// under test.
#pragma once

#include <string>

// Reports the broken invariant and aborts, so that libFuzzer keeps the input.
[[noreturn]] void broken(const char* what);

// Makes a fresh directory the current one, once per process; it is removed
// with everything in it when the process exits.
void enter_work_dir();

void put_file(const std::string& path, const std::string& bytes);
std::string get_file(const std::string& path);
bool file_present(const std::string& path);
