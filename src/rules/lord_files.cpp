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

std::string lord_entry(const Settings& s) {
  std::string program = s.module_dir;
  program.append(MODULE_PROGRAM).append(ENTRY_SEPARATOR).append(s.lord_dir);
  if (program.size() > TEXT_MAX_LENGTH) program.resize(TEXT_MAX_LENGTH);
  return program + "\r\n" + std::string(MODULE_NAME_LINE) + "\r\n";
}

std::string lord_announcement() {
  return "  `8A crazed old man spread rumors about an old `%Q`7u`8or`7i`%x O`7r`8v`7e`%k ..\r\n" +
         std::string(33, ' ') + "`8\xFA`7\xF9`%\xFE`7\xF9`8\xFA\r\n";
}

void append_to_lord(const Settings& s) {
  LordChangeRequest request;
  request.lord_dir = s.lord_dir;
  request.look_first = false;
  change_lord_files(request, [&s](const LordFilesSeen&) {
    LordChange change;
    change.registry_append = lord_entry(s);
    change.log_append = lord_announcement();
    return change;
  });
}

std::string read_lord_file(std::string_view name) {
  // LORD's files are named as the LORD directory and a file name joined.
  const std::size_t slash = name.find_last_of("/\\");
  recover_lord_files(std::string(name.substr(0, slash == std::string_view::npos ? 0 : slash + 1)));
  TextFile f;
  text_bind(f, name);
  text_open_read(f);
  text_lock(f);
  std::string bytes = text_read_all(f);
  text_close(f);
  return bytes;
}
