// SPDX-License-Identifier: MIT
// The checked, line-oriented file layer. Every operation but
// text_try_open_read ends the program with a runtime error when it fails.
// Bytes reach the host only through the disk (see disk.h and disk_io.h),
// so that every result is checked. Only regular files are opened: a
// directory, a FIFO or a device under a file's name is refused without
// waiting on it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/end_mark.h"
#include "files/file_failure.h"
#include "files/file_names.h"

enum class FileMode { Closed, Read, Write };

struct TextFile {
  std::string name;  // as the program named it
  int fd = -1;
  FileMode mode = FileMode::Closed;
  std::vector<std::uint8_t> buffer;
  std::size_t pos = 0;  // next byte to read
  std::size_t len = 0;  // bytes held: read ahead, or waiting to be written
  bool physical_end = false;
  dev_t dev = 0;  // the file opened, as it was looked at when opened
  ino_t ino = 0;
  off_t opened_size = 0;  // its length then: the room a whole read reserves

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // A file still open when the program ends is closed unchecked.
  ~TextFile();
};

// Lines read are cut to this many bytes.
inline constexpr std::size_t TEXT_MAX_LENGTH = 255;

void text_bind(TextFile& f, std::string_view name);
void text_open_read(TextFile& f, Site where = Site::current());
// Answers the runtime error number rather than ending the program, but for
// a path refused as unsafe (see safe_path.h): that ends the program, since
// no answer would tell the sysop why.
int text_try_open_read(TextFile& f, Site where = Site::current());
// Opens bytes held in memory as a file open for reading, under `name`: the
// same reads as from a file, with no descriptor and nothing on the disk.
void text_open_bytes(TextFile& f, std::string_view name, std::string_view bytes);
// Opens an existing file for reading and writing in place, under an
// exclusive lock (see text_lock) held until it is closed. Nothing is
// appended or taken back by the file layer: the caller writes through the
// descriptor (see file_journal.h). A refused open says the file was opened
// "for appending"; text_open_rewrite, the same open, says "for rewriting".
void text_open_change(TextFile& f, Site where = Site::current());
void text_open_rewrite(TextFile& f, Site where = Site::current());
// The same open where it can be made at once: the file opened for reading
// and writing, and its exclusive lock taken on the first try (a file
// already open for writing, taken over from text_try_open_ahead, only
// locked). False, the file left closed, where it cannot (the file may only
// be read, another program holds a lock on it, or any other failure):
// text_open_change, which waits for the lock, then says why.
bool text_open_change_at_once(TextFile& f);

// Opens the bound file ahead of a change, as text_try_open_read opens it
// and with its answer (*cause set to what caused a failure), but for
// reading and writing (FileMode::Write, not yet locked) where `write` asks
// it and this user may write the file: the change then takes it over
// (text_take) rather than opening it again.
int text_try_open_ahead(TextFile& f, bool write, int* cause, Site where = Site::current());
// Moves the open file `from` into `to`, which is closed first; `from` is
// left closed. No call is made: the descriptor stays the one opened.
void text_take(TextFile& to, TextFile& from);

// Takes the advisory lock other Unix programs sharing the file honour
// (fcntl, the whole file): exclusive on a file open for writing, shared on
// one open for reading. Waits a few seconds for another holder, then ends
// the program with error 33 and nothing written. Where the file system
// keeps no advisory locks, goes on without one. Released when the file is
// closed.
void text_lock(TextFile& f, Site where = Site::current());

// True when both open files are one file on the disk (a hard or symbolic
// link between two names), each as it was looked at when it was opened.
bool text_same_file(const TextFile& a, const TextFile& b, Site where = Site::current());

std::string text_read_line(TextFile& f, Site where = Site::current());
std::uint8_t text_read_char(TextFile& f, Site where = Site::current());
bool text_at_end(TextFile& f, Site where = Site::current());

void text_write(TextFile& f, std::string_view s, Site where = Site::current());
// Writes out buffered output and waits until the disk holds it.
void text_sync(TextFile& f, Site where = Site::current());
void text_close(TextFile& f, Site where = Site::current());
