// SPDX-License-Identifier: MIT
// Settings files of any content, loaded. Loading never changes the stored
// file and leaves no copy behind, every field holds at most 255 bytes, and
// settings saved from what was loaded load back the same, as long as they
// hold only bytes that can be typed (and line feeds, which the format keeps).

#include <cstdint>
#include <string>

#include "files/text_file.h"
#include "fuzz_support.h"
#include "process/program_exit.h"
#include "rules/settings_file.h"

namespace {

bool typeable(const std::string& field) {
  for (unsigned char b : field) {
    if (b < 32 && b != 10) return false;
  }
  return true;
}

void check_fields(const Settings& s) {
  for (const auto field : SETTINGS_LINES) {
    if ((s.*field).size() > TEXT_MAX_LENGTH) broken("a field longer than 255 bytes");
  }
}

bool all_typeable(const Settings& s) {
  for (const auto field : SETTINGS_LINES) {
    if (!typeable(s.*field)) return false;
  }
  return true;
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
    if (file_present("decode.$$$")) broken("loading left its copy behind");

    if (all_typeable(loaded)) {
      save_settings(loaded);
      if (file_present("encode.$$$")) broken("saving left its temporary file behind");
      if (plain_settings(load_settings()) != plain_settings(loaded)) {
        broken("saved settings load back different");
      }
    }
  } catch (const ProgramExit&) {
    broken("a file operation failed on a readable settings file");
  }
  return 0;
}
