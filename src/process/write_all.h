// SPDX-License-Identifier: MIT
// Writing a whole buffer to a descriptor: the terminal, standard output or
// standard error, where a partial write is simply carried on.
#pragma once

#include <string_view>

// Writes every byte, carrying on after partial writes and interruptions.
// Gives up once the descriptor takes nothing more (a closed stream): false
// then, for a caller that must tell; most can do nothing more about it.
bool write_all(int fd, std::string_view bytes);
