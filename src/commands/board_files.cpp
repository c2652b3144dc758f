#include "commands/board_files.h"

#include "files/text_file.h"
#include "files/whole_file.h"
#include "rules/file_exists.h"
#include "rules/settings_fields.h"

std::optional<Settings> stored_settings(Report& report) {
  if (!settings_stored()) {
    report.problem(std::string(SETTINGS_FILE) +
                   " not found here: run 'orvek-install configure' in the IGM's directory first");
    return std::nullopt;
  }
  return load_settings();
}

bool lord_files_found(const Settings& s, const std::vector<const char*>& files, Report& report) {
  bool found = true;
  for (const char* file : files) {
    if (!file_exists(s.lord_dir + file)) {
      report.problem(not_found_in(file, "the LORD directory '" + visible(s.lord_dir) + "'"));
      found = false;
    }
  }
  return found;
}

std::string file_bytes(std::string_view name) {
  TextFile f;
  text_bind(f, name);
  text_open_read(f);
  text_lock(f);
  std::string bytes = text_read_all(f);
  text_close(f);
  return bytes;
}
