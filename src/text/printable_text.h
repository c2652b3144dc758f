// Text as it may safely go to a terminal: every byte that is not printable
// ASCII shown as \xNN, so that no name can send the terminal a control
// sequence.
#pragma once

#include <string>
#include <string_view>

std::string printable_text(std::string_view text);
