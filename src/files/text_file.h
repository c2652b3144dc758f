// The checked, line-oriented file layer. Every operation but
// text_try_open_read ends the program with a runtime error when it fails.
// Bytes go to the host through open, read, write, fsync, close, rename and
// unlink directly, so that every result is checked. Only regular files are
// opened: a directory, a FIFO or a device under a file's name is refused
// without waiting on it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "files/end_mark.h"

enum class FileMode { Closed, Read, Write };

struct TextFile {
  std::string name;  // as the program named it
  int fd = -1;
  FileMode mode = FileMode::Closed;
  std::vector<std::uint8_t> buffer;
  std::size_t pos = 0;  // next byte to read
  std::size_t len = 0;  // bytes held: read ahead, or waiting to be written
  bool physical_end = false;

  // A file opened for appending keeps track of what this program did to
  // it, so that on a failure it can take back its own bytes and nothing
  // else. Other programs may append to the same file meanwhile.
  bool appending = false;
  off_t size_seen = 0;     // the size read under the lock at open
  off_t cut_at = -1;       // a Ctrl-Z tail found then, cut when the first bytes go out
  std::string cut_tail;    // the tail's bytes, to put back on a take-back
  off_t cut_made = -1;     // where the file was cut, once it was
  off_t ours_at = -1;      // where the bytes written since the last keep begin
  std::string ours;        // those bytes
  bool ours_whole = true;  // false once another program's bytes came between ours

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // A file still open when the program ends is closed unchecked; text
  // appended to it is taken back, so that no half entry is left behind.
  ~TextFile();
};

// Lines read are cut to this many bytes.
inline constexpr std::size_t TEXT_MAX_LENGTH = 255;

using Site = std::source_location;

void text_bind(TextFile& f, std::string_view name);
void text_open_read(TextFile& f, Site where = Site::current());
int text_try_open_read(TextFile& f);
void text_create(TextFile& f, Site where = Site::current());
// Creates a new file under the bound name; a file or link of that name is
// removed first, never followed or written through.
void text_create_fresh(TextFile& f, Site where = Site::current());
// Opens an existing file for appending, under an exclusive lock (see
// text_lock) held until it is closed. A Ctrl-Z within its last 128 bytes is
// overwritten by the new text: the file is cut there when the text is
// written, not before, and only if that tail is still the file's end, so a
// run that ends first leaves the file as it was.
void text_open_append(TextFile& f, Site where = Site::current());

// Takes the advisory lock other Unix programs sharing the file honour
// (fcntl, the whole file): exclusive on a file open for writing, shared on
// one open for reading. Waits a few seconds for another holder, then ends
// the program with error 33 and nothing written. Where the file system
// keeps no advisory locks, goes on without one. Released when the file is
// closed.
void text_lock(TextFile& f, Site where = Site::current());

// True when both open files are one file on the disk (a hard or symbolic
// link between two names).
bool text_same_file(const TextFile& a, const TextFile& b);

std::string text_read_line(TextFile& f, Site where = Site::current());
std::uint8_t text_read_char(TextFile& f, Site where = Site::current());
bool text_at_end(TextFile& f, Site where = Site::current());

void text_write(TextFile& f, std::string_view s, Site where = Site::current());
void text_write_line(TextFile& f, std::string_view s, Site where = Site::current());
// Writes out buffered output and waits until the disk holds it.
void text_sync(TextFile& f, Site where = Site::current());
// Keeps the text appended and written out so far (see text_sync): should
// the program end before the file is closed, only text written after this
// is taken back. For a change spread over several files, once every one of
// them holds its text on the disk.
void text_keep_appended(TextFile& f);
void text_close(TextFile& f, Site where = Site::current());

void file_erase(std::string_view name, Site where = Site::current());
// Erases a file if it can, and says nothing either way: for clearing away a
// temporary file on the way out of a failure.
void file_discard(std::string_view name);
// Erases a file left over from an earlier run, if there is one.
void file_clear_stale(std::string_view name, Site where = Site::current());

// A temporary file that is discarded when the program ends before it has
// been renamed into place or erased: no half-made copy is left behind.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string_view name) : name_(name) {}
  ~TemporaryFile() {
    if (!done_) file_discard(name_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& name() const { return name_; }
  void done() { done_ = true; }  // renamed or erased: nothing left to clear

 private:
  std::string name_;
  bool done_ = false;
};
// Renames in one step, replacing `to` if it exists (a link under that name
// is replaced, not followed), and makes the new name last: the directory is
// synced, so that a power cut cannot bring back the old file.
void file_rename(std::string_view from, std::string_view to, Site where = Site::current());

// An exclusive advisory lock (flock) on a directory, waited for as
// text_lock waits: a handle to give back to file_unlock_directory, or -1
// where the file system keeps no such locks.
int file_lock_directory(std::string_view dir, Site where = Site::current());
void file_unlock_directory(int handle);

// Ends the program for a host error met on the file `name`, as every
// operation of this layer does: "cannot VERB NAME: reason" on standard
// error and the runtime error number. For file code built on this layer.
[[noreturn]] void file_fail(int host_errno, bool writing, std::string_view verb,
                            std::string_view name, Site where = Site::current());
