#include "rules/lord_files.h"

#include "files/dos_error.h"
#include "files/text_file.h"
#include "files/whole_file.h"
#include "process/runtime_error.h"
#include "rules/lord_registry.h"

std::string registry_name(const Settings& s) {
  return s.lord_dir + LORD_REGISTRY_FILE;
}

std::string log_name(const Settings& s) {
  return s.lord_dir + LORD_LOG_FILE;
}

std::string lord_entry(const Settings& s) {
  std::string program = s.module_dir + MODULE_PROGRAM + " * " + s.lord_dir;
  if (program.size() > TEXT_MAX_LENGTH) program.resize(TEXT_MAX_LENGTH);
  // LORD's colour codes are a backquote and one character; they are LORD's.
  return program + "\r\n" + "`%Qu`7or`8ix O`7rv`%ek\r\n";
}

std::string lord_announcement() {
  return "  `8A crazed old man spread rumors about an old `%Q`7u`8or`7i`%x O`7r`8v`7e`%k ..\r\n" +
         std::string(33, ' ') + "`8\xFA`7\xF9`%\xFE`7\xF9`8\xFA\r\n";
}

void append_to_lord(const Settings& s) {
  // Both files are opened, and locked, before either is written, and
  // neither is closed before both hold their new lines: a run that ends on
  // the way (a missing file, a full disk, a lock another program keeps)
  // takes back what it appended.
  TextFile registry;
  TextFile log;
  text_bind(registry, registry_name(s));
  text_open_append(registry);
  text_bind(log, log_name(s));
  text_open_append(log);
  // Two names for one file (a link between them): writing the second would
  // cut or follow the first's new lines.
  if (text_same_file(registry, log)) {
    runtime_error(ERROR_ACCESS_DENIED, "cannot open " + log.name + " for appending: it is " +
                                           registry.name + " under another name");
  }
  text_write(registry, lord_entry(s));
  text_write(log, lord_announcement());
  text_sync(registry);  // each text reaches its file in one write
  text_sync(log);
  // Both are on the disk now: a failed close of one must not take back the
  // other's lines, or a retry would register the module twice.
  text_keep_appended(registry);
  text_keep_appended(log);
  text_close(registry);
  text_close(log);
}

std::string read_lord_file(std::string_view name) {
  TextFile f;
  text_bind(f, name);
  text_open_read(f);
  text_lock(f);
  std::string bytes = text_read_all(f);
  text_close(f);
  return bytes;
}

EntryRemoval remove_lord_entry(const Settings& s, bool dry_run) {
  TextFile f;
  text_bind(f, registry_name(s));
  if (dry_run) {
    text_open_read(f);
    text_lock(f);
  } else {
    text_open_append(f);  // under its exclusive lock from the open on
  }
  EntryRemoval removal;
  removal.before = text_read_all(f);
  const std::string entry = lord_entry(s);
  removal.copies = entry_positions(removal.before, entry).size();
  removal.after = removal.copies == 0 ? removal.before : without_entry(removal.before, entry);
  if (removal.copies > 0 && !dry_run) text_rewrite(f, removal.before, removal.after);
  text_close(f);
  return removal;
}
