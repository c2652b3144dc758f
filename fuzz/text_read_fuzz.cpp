// SPDX-License-Identifier: MIT
// Text files of any content, read through the checked file layer and
// appended to. Lines, characters and the end test must agree with the
// bytes on disk, a line read never holds more than 255 bytes, and an append
// drops exactly what lies from a Ctrl-Z in the file's last 128 bytes on,
// however few bytes each read of the disk brings.

#include <cstdint>
#include <string>

#include "files/disk.h"
#include "files/file_edit.h"
#include "files/text_file.h"
#include "fuzz_support.h"
#include "process/program_exit.h"

namespace {

// A disk whose reads bring at most a few bytes each, as a slow or network
// file system may.
class PieceByPiece : public HostDisk {
 public:
  explicit PieceByPiece(std::size_t most) : most_(most) {}
  ssize_t read(int fd, void* buf, std::size_t n) override {
    return HostDisk::read(fd, buf, n < most_ ? n : most_);
  }
  ssize_t pread(int fd, void* buf, std::size_t n, off_t at) override {
    return HostDisk::pread(fd, buf, n < most_ ? n : most_, at);
  }

 private:
  std::size_t most_;
};

// What a reader of the bytes sees, by the rules of DOS text files.
struct Expected {
  const std::string& d;
  std::size_t p = 0;

  bool at_end() const { return p >= d.size() || static_cast<std::uint8_t>(d[p]) == 26; }
  std::uint8_t read_char() { return p < d.size() ? static_cast<std::uint8_t>(d[p++]) : 26; }
  std::string read_line() {
    std::string line;
    while (p < d.size()) {
      const auto b = static_cast<std::uint8_t>(d[p]);
      if (b == 26) break;
      ++p;
      if (b == 13) {
        if (p < d.size() && d[p] == 10) ++p;
        break;
      }
      if (line.size() < 255) line.push_back(static_cast<char>(b));
    }
    return line;
  }
};

// Lines, a long one among them, that put the fuzzed bytes across the edge
// of the reader's buffer.
std::string filler(std::size_t size) {
  std::string s;
  s.reserve(size);
  while (s.size() < size) {
    s += "ORVEK line\r\n";
    if (s.size() % 7 == 0) s += std::string(300, 'x') + "\r\n";
  }
  s.resize(size);
  return s;
}

// The filler, `lead` bytes, is read by lines; the fuzzed bytes after it by
// lines and characters as `plan` says.
void check_reading(const std::string& path, const std::string& bytes, std::size_t lead,
                   std::uint8_t plan) {
  TextFile f;
  text_bind(f, path);
  text_open_read(f);
  Expected want{bytes};
  // Past the physical end every call must keep giving the end.
  std::size_t beyond = 0;
  for (unsigned step = 0; beyond < 3; ++step) {
    if (text_at_end(f) != want.at_end()) broken("text_at_end disagrees with the bytes");
    const bool stuck = want.p < bytes.size() && static_cast<std::uint8_t>(bytes[want.p]) == 26;
    const bool by_line = (want.p < lead || ((plan >> (step % 8)) & 1u) == 0) && !stuck;
    if (by_line) {
      const std::string line = text_read_line(f);
      if (line.size() > TEXT_MAX_LENGTH) broken("line longer than 255 bytes");
      if (line != want.read_line()) broken("text_read_line disagrees with the bytes");
    } else if (text_read_char(f) != want.read_char()) {
      broken("text_read_char disagrees with the bytes");
    }
    if (want.p >= bytes.size()) ++beyond;
  }
  text_close(f);
}

void check_append(const std::string& path, const std::string& bytes) {
  put_file(path, bytes);
  TextFile f;
  text_bind(f, path);
  text_open_change(f);
  FileEdit edit;
  EditWritten written;
  if (state_append(f.fd, f.name, "appended\r\n", &edit) != 0 || write_edit(edit, &written) != 0) {
    broken("the append failed");
  }
  text_close(f);
  std::string want = bytes;
  const std::size_t window = bytes.size() > 128 ? bytes.size() - 128 : 0;
  const std::size_t cut = bytes.find('\x1a', window);
  if (cut != std::string::npos) want.resize(cut);
  // The last line ended first, unless a CR or an LF already ends it.
  if (!want.empty() && want.back() != '\n' && want.back() != '\r') want += "\r\n";
  want += "appended\r\n";
  if (get_file(path) != want) broken("append kept the wrong bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t plan = data[1];
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  // One input in eight begins just before the reader's 64 KiB buffer ends;
  // in another eighth the disk's reads bring 1 to 32 bytes each.
  std::size_t lead = 0;
  if ((flags & 7) == 1) {
    lead = 64 * 1024 - (flags >> 3);
    bytes = filler(lead) + bytes;
  }
  PieceByPiece pieces(1 + (flags >> 3));
  HostDisk host;
  const DiskInUse use((flags & 7) == 2 ? static_cast<Disk&>(pieces) : host);

  enter_work_dir();
  const std::string path = "T.TXT";
  put_file(path, bytes);
  try {
    check_reading(path, bytes, lead, plan);
    check_append(path, bytes);
  } catch (const ProgramExit&) {
    broken("a file operation failed on a readable file");
  }
  return 0;
}
