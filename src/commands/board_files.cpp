#include "commands/board_files.h"

#include <fcntl.h>

#include "files/disk_io.h"
#include "files/file_exists.h"
#include "files/file_failure.h"
#include "files/file_names.h"
#include "rules/settings_fields.h"

std::optional<Settings> stored_settings(Report& report) {
  if (!settings_stored()) {
    report.problem(std::string(SETTINGS_FILE) +
                   " not found here: run 'orvek-install configure' in the IGM's directory first");
    return std::nullopt;
  }
  return read_settings();
}

bool lord_files_found(const Settings& s, const std::vector<const char*>& files, Report& report) {
  bool found = true;
  for (const char* file : files) {
    if (!file_exists(s.lord_dir + file)) {
      report.problem(not_found_in(file, "the LORD directory '" + shown_name(s.lord_dir) + "'"));
      found = false;
    }
  }
  return found;
}

bool can_be_written(const std::string& name, Report& report) {
  int code = 0;
  int cause = 0;
  const int fd = open_regular(name, O_WRONLY | O_NONBLOCK, &code, &cause);
  if (fd < 0) {
    report.problem("cannot open " + shown_name(name) +
                   " for appending: " + file_failure_reason(code, cause));
    return false;
  }
  io_close(fd);
  return true;
}
