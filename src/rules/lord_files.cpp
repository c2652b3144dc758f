// SPDX-License-Identifier: MIT
#include "rules/lord_files.h"

#include "files/text_file.h"
#include "files/whole_file.h"
#include "rules/lord_change.h"

std::string registry_name(const Settings& s) {
  return s.lord_dir + LORD_REGISTRY_FILE;
}

std::string log_name(const Settings& s) {
  return s.lord_dir + LORD_LOG_FILE;
}

namespace {

std::string program_line(const Settings& s) {
  std::string line = s.module_dir;
  line.append(MODULE_PROGRAM).append(ENTRY_SEPARATOR).append(s.lord_dir);
  return line;
}

}  // namespace

std::string lord_entry(const Settings& s) {
  return program_line(s) + "\r\n" + std::string(MODULE_NAME_LINE) + "\r\n";
}

// The line end is not counted. The program name and separator take 12 bytes, which leaves the two
// directories 243 together.
bool lord_entry_fits(const Settings& s) {
  return program_line(s).size() <= LORD_LINE_MAX;
}

std::string lord_entry_too_long(const Settings& s) {
  return "the module directory and the LORD directory are too long for LORD's " +
         std::string(LORD_REGISTRY_FILE) + ": the entry's first line would be " +
         std::to_string(program_line(s).size()) + " bytes, and LORD reads at most " +
         std::to_string(LORD_LINE_MAX);
}

// A hex escape runs on through any hex digit after it, so a colour code's backquote has to follow
// each one here.
std::string lord_announcement() {
  return "  `8A crazed old man spread rumors about an old `%Q`7u`8or`7i`%x O`7r`8v`7e`%k ..\r\n" +
         std::string(33, ' ') + "`8\xFA`7\xF9`%\xFE`7\xF9`8\xFA\r\n";
}

bool append_to_lord(const Settings& s) {
  if (!lord_entry_fits(s)) return false;
  LordChangeRequest request;
  request.lord_dir = s.lord_dir;
  // With no look beforehand, the decision below runs once, under the exclusive locks.
  request.first_open = FirstOpen::Change;
  change_lord_files(request, [&s](const LordFilesSeen& seen) {
    LordChange change;
    change.registry =
        append_edit(static_cast<off_t>(seen.registry.size()), seen.registry, lord_entry(s));
    // Only the log's tail was read, so its end comes from log_size, not from the tail's length.
    change.log = append_edit(static_cast<off_t>(seen.log_size), seen.log_tail, lord_announcement());
    return change;
  });
  return true;
}

std::string read_lord_registry(const std::string& lord_dir, bool dry_run) {
  LordChangeRequest request;
  request.lord_dir = lord_dir;
  request.uses_log = false;
  request.dry_run = dry_run;
  // An empty decision returns before any write, which would hand these bytes on and leave the
  // registry empty.
  return change_lord_files(request, [](const LordFilesSeen&) { return LordChange{}; })
      .seen.registry;
}
