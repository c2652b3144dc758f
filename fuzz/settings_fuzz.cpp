// Settings files of any content, loaded. Loading never changes the stored
// file and leaves no copy behind, every field holds at most 255 bytes, and
// settings saved from what was loaded load back the same, as long as they
// hold only bytes that can be typed (and line feeds, which the format keeps).

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/settings_file.h"
#include "runtime/program_exit.h"
#include "runtime/text_file.h"

namespace {

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

std::string g_dir;

void remove_dir() {
  for (const char* name : {"ORVEK.DAT", "encode.$$$", "decode.$$$"}) {
    ::unlink((g_dir + "/" + name).c_str());
  }
  ::rmdir(g_dir.c_str());
}

// The settings file lives in the current directory: work in a fresh one.
void enter_work_dir() {
  if (!g_dir.empty()) return;
  char pattern[] = "/tmp/orvek-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) broken("no temporary directory");
  g_dir = pattern;
  std::atexit(remove_dir);
}

void put_file(const char* name, const std::string& bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) broken("cannot write the settings file");
  if (!bytes.empty() &&
      ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    broken("cannot write the settings file");
  }
  ::close(fd);
}

std::string get_file(const char* name) {
  std::string out;
  const int fd = ::open(name, O_RDONLY);
  if (fd < 0) broken("the settings file is gone");
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

bool exists(const char* name) {
  return ::access(name, F_OK) == 0;
}

bool typeable(const std::string& field) {
  for (unsigned char b : field) {
    if (b < 32 && b != 10) return false;
  }
  return true;
}

void check_fields(const Settings& s) {
  for (const std::string* f : {&s.sysop_name, &s.bbs_name, &s.lord_dir, &s.module_dir}) {
    if (f->size() > TEXT_MAX_LENGTH) broken("a field longer than 255 bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enter_work_dir();
  const std::string stored(reinterpret_cast<const char*>(data), size);
  put_file(SETTINGS_FILE, stored);
  try {
    const Settings loaded = load_settings();
    check_fields(loaded);
    if (get_file(SETTINGS_FILE) != stored) broken("loading changed the stored file");
    if (exists("decode.$$$")) broken("loading left its copy behind");

    if (typeable(loaded.sysop_name) && typeable(loaded.bbs_name) && typeable(loaded.lord_dir) &&
        typeable(loaded.module_dir)) {
      save_settings(loaded);
      if (exists("encode.$$$")) broken("saving left its temporary file behind");
      const Settings again = load_settings();
      if (again.sysop_name != loaded.sysop_name || again.bbs_name != loaded.bbs_name ||
          again.lord_dir != loaded.lord_dir || again.module_dir != loaded.module_dir) {
        broken("saved settings load back different");
      }
    }
  } catch (const ProgramExit&) {
    broken("a file operation failed on a readable settings file");
  }
  return 0;
}
