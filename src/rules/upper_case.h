#pragma once

#include <string>
#include <string_view>

// `s` with a-z raised to A-Z; every other byte, code page 437 letters
// included, is left as it is.
std::string upper_case(std::string_view s);
