#include "files/file_exists.h"

#include <fcntl.h>

#include "files/disk_io.h"
#include "files/file_failure.h"
#include "files/file_names.h"

bool file_exists(std::string_view name, UnsafeProbe unsafe) {
  int code = 0;
  int cause = 0;
  const int fd = open_regular(name, O_RDONLY, &code, &cause);
  if (fd < 0 && cause == CAUSE_UNSAFE_PATH && unsafe == UnsafeProbe::Ends) {
    file_fail_with(code, cause, "open", name, "for reading", Site::current());
  }
  if (fd < 0) return false;
  if (const int e = io_close(fd); e != 0) file_fail(e, false, "close", name, Site::current());
  return true;
}
