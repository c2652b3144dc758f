// SPDX-License-Identifier: MIT
// The existence probe: the one file operation that answers instead of
// ending the program; and the commands' probes beside it, which answer why.
#pragma once

#include <sys/types.h>

#include <string>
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

// What a probe of the commands found: 0, or the runtime error number the
// operation would end with and its reason in a few words ("read-only file
// system"), so that a check can say why.
struct FileAnswer {
  int code = 0;
  std::string reason;
  int cause = 0;  // the host's error, or one of the CAUSE_ numbers

  bool ok() const { return code == 0; }
  // No such file, or no such directory on the way.
  bool missing() const;
};

// As file_exists with UnsafeProbe::AnswersNotFound, and why not: an unsafe
// path answers as refused, never as missing.
FileAnswer file_looked_for(std::string_view name);

// Whether `name` can be opened for reading; an unsafe path ends the
// program, as an open for reading would.
FileAnswer file_readable(std::string_view name);
struct TextFile;
// As file_readable, with the file left open in `f` (bound to `name`) for
// the change that follows to take over: for reading and writing where
// `write` asks it and this user may write the file, else for reading (see
// text_try_open_ahead).
FileAnswer file_open_ahead(std::string_view name, bool write, TextFile& f);

// Whether a change could rewrite `name` in place or append to it (open it
// for reading and writing), and whether names can be made in its
// directory (a journal beside it, a copy renamed over it). Both are asked
// of descriptors open only for reading (files/file_names.h): a dry run
// must not look like a write to whoever watches the files.
FileAnswer file_writable(std::string_view name);

// Whether the directory of the drive `letter` of the map in effect (see
// files/dos_path.h) is there and a directory: opened, once for the run,
// by the rule for unsafe paths.
FileAnswer drive_opened(char letter);
FileAnswer directory_writable(std::string_view name);

// Who owns the regular file behind `name`, and the directory that holds
// it, each looked at through what was opened (by the rules of an open for
// reading: an unsafe path ends the program). A failure answers as
// file_readable does, the owners then unknown.
FileAnswer file_owners(std::string_view name, uid_t* file, uid_t* directory);
