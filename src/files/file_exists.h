// The existence probe: the one file operation that answers instead of
// ending the program.
#pragma once

#include <string_view>

// What a probe makes of a path the rule for unsafe paths refuses (see
// safe_path.h): the configuration screen's probes only look, and answer as
// for a missing file; the commands and the install say why, ending the
// program as an open for reading would.
enum class UnsafeProbe { Ends, AnswersNotFound };

// True when `name` can be opened for reading. A missing file, a missing
// directory, a directory, a FIFO or a device, and an unreadable file all
// answer false; so does an unsafe path where `unsafe` says so.
bool file_exists(std::string_view name, UnsafeProbe unsafe = UnsafeProbe::Ends);
