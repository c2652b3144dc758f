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
    if (file_present("decode.$$$")) broken("loading left its copy behind");

    if (typeable(loaded.sysop_name) && typeable(loaded.bbs_name) && typeable(loaded.lord_dir) &&
        typeable(loaded.module_dir)) {
      save_settings(loaded);
      if (file_present("encode.$$$")) broken("saving left its temporary file behind");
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
