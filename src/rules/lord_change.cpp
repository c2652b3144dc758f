#include "rules/lord_change.h"

#include "files/dos_error.h"
#include "files/end_mark.h"
#include "files/text_file.h"
#include "files/whole_file.h"
#include "process/runtime_error.h"
#include "rules/lord_files.h"

namespace {

struct LordFiles {
  TextFile registry;
  TextFile log;
};

void refuse_one_file_under_two_names(const LordFiles& files) {
  // Two names for one file (a link between them): writing the second would
  // cut or follow the first's new lines.
  if (text_same_file(files.registry, files.log)) {
    runtime_error_on(ERROR_ACCESS_DENIED, files.log.name,
                     "cannot open " + files.log.name + " for appending: it is " +
                         files.registry.name + " under another name");
  }
}

LordFilesSeen read_seen(LordFiles& files, bool uses_log) {
  LordFilesSeen seen;
  seen.registry = text_read_all(files.registry);
  if (uses_log) {
    FileTail tail = text_read_tail(files.log, APPEND_WINDOW);
    seen.log_read = true;
    seen.log_size = tail.size;
    seen.log_tail = std::move(tail.bytes);
  }
  return seen;
}

// Opened for reading, each under a shared lock: nothing is opened for
// writing unless there is something to write.
LordFilesSeen look(const LordChangeRequest& request) {
  LordFiles files;
  text_bind(files.registry, request.lord_dir + LORD_REGISTRY_FILE);
  text_open_read(files.registry);
  text_lock(files.registry);
  if (request.uses_log) {
    text_bind(files.log, request.lord_dir + LORD_LOG_FILE);
    text_open_read(files.log);
    text_lock(files.log);
    refuse_one_file_under_two_names(files);
  }
  LordFilesSeen seen = read_seen(files, request.uses_log);
  text_close(files.registry);
  if (request.uses_log) text_close(files.log);
  return seen;
}

}  // namespace

LordChangeMade change_lord_files(const LordChangeRequest& request, const LordDecision& decide) {
  LordChangeMade made;
  if (request.look_first || request.dry_run) {
    made.seen = look(request);
    made.change = decide(made.seen);
    if (made.change.empty() || request.dry_run) return made;
  }

  // Both files are opened, and locked, before either is written, and
  // neither is closed before both hold their new bytes: a run that ends on
  // the way (a missing file, a full disk, a lock another program keeps)
  // takes back what it wrote.
  LordFiles files;
  text_bind(files.registry, request.lord_dir + LORD_REGISTRY_FILE);
  text_open_append(files.registry);
  if (request.uses_log) {
    text_bind(files.log, request.lord_dir + LORD_LOG_FILE);
    text_open_append(files.log);
    refuse_one_file_under_two_names(files);
  }
  // Another program may have changed them between the look and the locks.
  made.seen = read_seen(files, request.uses_log);
  made.change = decide(made.seen);
  const LordChange& change = made.change;
  if (!change.log_append.empty() && !request.uses_log) {
    runtime_error_on(
        ERROR_FILE_NOT_OPEN, request.lord_dir + LORD_LOG_FILE,
        "cannot write " + request.lord_dir + LORD_LOG_FILE + ": it was not opened for the change");
  }

  if (change.registry_after) {
    if (request.before_rewrite) request.before_rewrite(made.seen.registry);
    text_rewrite(files.registry, made.seen.registry, *change.registry_after);
  } else if (!change.registry_append.empty()) {
    text_write(files.registry, change.registry_append);
  }
  if (!change.log_append.empty()) text_write(files.log, change.log_append);
  text_sync(files.registry);  // each text reaches its file in one write
  if (request.uses_log) text_sync(files.log);
  // Both are on the disk now: a failed close of one must not take back the
  // other's lines, or a retry would register the module twice.
  text_keep_appended(files.registry);
  if (request.uses_log) text_keep_appended(files.log);
  text_close(files.registry);
  if (request.uses_log) text_close(files.log);
  return made;
}
