// The checked, line-oriented file layer. Every operation but
// text_try_open_read ends the program with a runtime error when it fails.
// Bytes go to the host through open, read, write, fsync, close, rename and
// unlink directly, so that every result is checked.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

enum class FileMode { Closed, Read, Write };

struct TextFile {
  std::string name;  // as the program named it
  int fd = -1;
  FileMode mode = FileMode::Closed;
  std::vector<std::uint8_t> buffer;
  std::size_t pos = 0;  // next byte to read
  std::size_t len = 0;  // bytes held: read ahead, or waiting to be written
  bool physical_end = false;
  // A file opened for appending: the size to go back to should the program
  // end before the appended text is complete (-1 once it is closed), and a
  // Ctrl-Z found near its end, cut off when the first new bytes go out.
  off_t append_base = -1;
  off_t cut_at = -1;
  std::string cut_tail;

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // A file still open when the program ends is closed unchecked; text
  // appended to it is taken back, so that no half entry is left behind.
  ~TextFile();
};

// Byte 26, Ctrl-Z: the end of a DOS text file.
inline constexpr std::uint8_t END_OF_TEXT = 26;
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
// Opens an existing file for appending. A Ctrl-Z within its last 128 bytes
// is overwritten by the new text: the file is cut there when the text is
// written, not before, so a run that ends first leaves the file as it was.
void text_open_append(TextFile& f, Site where = Site::current());

std::string text_read_line(TextFile& f, Site where = Site::current());
std::uint8_t text_read_char(TextFile& f, Site where = Site::current());
bool text_at_end(TextFile& f, Site where = Site::current());
// The bytes read ahead and not yet taken, read in when none are left; empty
// at the physical end. text_take(f, n) takes the first n of them. For loops
// over every byte of a large file, which then cost what copying memory
// costs rather than a call into this layer per byte.
std::string_view text_read_ahead(TextFile& f, Site where = Site::current());
void text_take(TextFile& f, std::size_t n);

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
// Renames in one step, replacing `to` if it exists.
void file_rename(std::string_view from, std::string_view to, Site where = Site::current());

// The runtime error number of a host error. `writing` tells an I/O error on
// a write (160) from one on a read (161).
int dos_error_code(int host_errno, bool writing);
