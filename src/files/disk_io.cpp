// SPDX-License-Identifier: MIT
#include "files/disk_io.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files/disk.h"
#include "process/signals.h"

namespace {

int way_out_depth = 0;

// Makes `call` until it is not cut short by a signal; a signal that ends
// the program ends it here, unless the program is already on its way out.
// The call's result; errno holds its error.
template <typename Call>
auto again_if_interrupted(Call call) -> decltype(call()) {
  for (;;) {
    const auto rc = call();
    if (rc >= 0 || errno != EINTR) return rc;
    if (way_out_depth == 0) signals_end_if_pending();
  }
}

// 0, or the error of a call that failed.
int outcome(long rc) {
  return rc < 0 ? errno : 0;
}

// The status flags of a descriptor an append is made on: every file is
// opened for it with O_NONBLOCK, which stays (file_names.cpp), and with
// no other flag fcntl's F_SETFL sets. An append sets O_APPEND beside it.
constexpr int kStatusFlags = O_NONBLOCK;

// The descriptors an append left appending: O_APPEND is taken off again
// only when a write that is not an append comes (a pwrite on an appending
// descriptor lands at the end), or never, for one only read, synced or
// cut after its append.
std::vector<int> appending;

bool forget_appending(int fd) {
  const auto it = std::find(appending.begin(), appending.end(), fd);
  if (it == appending.end()) return false;
  appending.erase(it);
  return true;
}

// 0, or the error of taking O_APPEND off a descriptor an append left so
// (which then stays known as appending).
int stop_appending(int fd) {
  if (std::find(appending.begin(), appending.end(), fd) == appending.end()) return 0;
  if (const int e =
          outcome(again_if_interrupted([&] { return disk().set_flags(fd, kStatusFlags); }));
      e != 0) {
    return e;
  }
  forget_appending(fd);
  return 0;
}

int write_once(int fd, const void* bytes, std::size_t n, std::size_t* stored) {
  *stored = 0;
  if (n == 0) return 0;
  const ssize_t w = again_if_interrupted([&] { return disk().write(fd, bytes, n); });
  if (w < 0) return errno;
  *stored = static_cast<std::size_t>(w);
  return *stored < n ? ENOSPC : 0;
}

constexpr std::size_t kChunk = 64 * 1024;

// The `n` bytes at `at` read into `into`, as many reads as it takes (a read
// may bring fewer than asked): fewer only where the file ends first. *got
// says how many came, on a failure too.
int read_into(int fd, char* into, std::size_t n, off_t at, std::size_t* got) {
  *got = 0;
  while (*got < n) {
    const ssize_t r = again_if_interrupted(
        [&] { return disk().pread(fd, into + *got, n - *got, at + static_cast<off_t>(*got)); });
    if (r < 0) return errno;
    if (r == 0) break;
    *got += static_cast<std::size_t>(r);
  }
  return 0;
}

}  // namespace

OnTheWayOut::OnTheWayOut() {
  ++way_out_depth;
}

OnTheWayOut::~OnTheWayOut() {
  --way_out_depth;
}

int io_open_at(int dir, const std::string& name, int flags, mode_t mode, int* fd) {
  *fd = again_if_interrupted([&] { return disk().openat(dir, name.c_str(), flags, mode); });
  return outcome(*fd);
}

int io_reopen(int place, int flags, int* fd) {
  *fd = again_if_interrupted([&] { return disk().reopen(place, flags); });
  return outcome(*fd);
}

int io_close(int fd) {
  forget_appending(fd);
  if (disk().close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

int io_read(int fd, void* buf, std::size_t n, std::size_t* got) {
  const ssize_t r = again_if_interrupted([&] { return disk().read(fd, buf, n); });
  *got = r > 0 ? static_cast<std::size_t>(r) : 0;
  return outcome(r);
}

int io_read_at(int fd, off_t at, std::size_t n, std::string* bytes) {
  bytes->assign(n, '\0');
  std::size_t got = 0;
  const int e = read_into(fd, bytes->data(), n, at, &got);
  bytes->resize(got);
  return e;
}

int io_read_from(int fd, off_t at, std::string* bytes) {
  // Read straight into the string, into the room it has (a caller that
  // knows the size reserves it) or a chunk more: no copy on the way.
  for (;;) {
    const std::size_t have = bytes->size();
    const std::size_t room = std::max(kChunk, bytes->capacity() - have);
    bytes->resize(have + room);
    std::size_t got = 0;
    const int e = read_into(fd, bytes->data() + have, room, at, &got);
    bytes->resize(have + got);
    if (e != 0) return e;
    if (got < room) return 0;
    at += static_cast<off_t>(got);
    // The room is full: one byte more tells the end from a file that grew,
    // before the string is grown for nothing.
    std::string more;
    if (const int e = io_read_at(fd, at, 1, &more); e != 0) return e;
    if (more.empty()) return 0;
    bytes->append(more);
    at += 1;
  }
}

int io_write(int fd, const void* bytes, std::size_t n, std::size_t* stored) {
  *stored = 0;
  if (n == 0) return 0;
  if (const int e = stop_appending(fd); e != 0) return e;
  return write_once(fd, bytes, n, stored);
}

int io_write_at(int fd, off_t at, std::string_view bytes) {
  if (bytes.empty()) return 0;
  if (const int e = stop_appending(fd); e != 0) return e;
  const ssize_t w =
      again_if_interrupted([&] { return disk().pwrite(fd, bytes.data(), bytes.size(), at); });
  if (w < 0) return errno;
  return static_cast<std::size_t>(w) < bytes.size() ? ENOSPC : 0;
}

int io_sync(int fd) {
  return outcome(again_if_interrupted([&] { return disk().fsync(fd); }));
}

int io_truncate(int fd, off_t length) {
  return outcome(again_if_interrupted([&] { return disk().ftruncate(fd, length); }));
}

int io_append(int fd, std::string_view bytes, std::size_t* stored) {
  *stored = 0;
  if (bytes.empty()) return 0;
  if (std::find(appending.begin(), appending.end(), fd) == appending.end()) {
    if (const int e = outcome(
            again_if_interrupted([&] { return disk().set_flags(fd, kStatusFlags | O_APPEND); }));
        e != 0) {
      return e;
    }
    appending.push_back(fd);
  }
  return write_once(fd, bytes.data(), bytes.size(), stored);
}

int io_offset(int fd, off_t* at) {
  *at = again_if_interrupted([&] { return disk().lseek(fd, 0, SEEK_CUR); });
  return outcome(*at);
}

int io_stat(int fd, struct stat* st) {
  return outcome(again_if_interrupted([&] { return disk().fstat(fd, st); }));
}

int io_size(int fd, off_t* size) {
  struct stat st;
  const int e = io_stat(fd, &st);
  *size = e == 0 ? st.st_size : -1;
  return e;
}

int io_look_at(int dir, const std::string& name, bool follow_links, struct stat* st) {
  int fd;
  const int flags = O_PATH | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
  if (const int e = io_open_at(dir, name, flags, 0, &fd); e != 0) return e;
  const int e = io_stat(fd, st);
  io_close(fd);  // only a place: nothing to lose
  return e;
}

int io_rename_at(int dir, const std::string& from, const std::string& to) {
  return outcome(
      again_if_interrupted([&] { return disk().renameat(dir, from.c_str(), to.c_str()); }));
}

int io_unlink_at(int dir, const std::string& name) {
  return outcome(again_if_interrupted([&] { return disk().unlinkat(dir, name.c_str()); }));
}

int io_chmod(int fd, mode_t mode) {
  return outcome(again_if_interrupted([&] { return disk().fchmod(fd, mode); }));
}

int io_chown(int fd, uid_t owner, gid_t group) {
  return outcome(again_if_interrupted([&] { return disk().fchown(fd, owner, group); }));
}

int io_access(int fd, int mode) {
  return outcome(again_if_interrupted([&] { return disk().faccess(fd, mode); }));
}

// A try at a lock is made once: one cut short by a signal answers EINTR,
// and the wait around it (file_lock) decides whether to try again, so that
// its deadline holds however many signals arrive.
int io_lock_record(int fd, bool exclusive) {
  return outcome(disk().lock_record(fd, exclusive));
}

int io_lock_flock(int fd) {
  return outcome(disk().lock_flock(fd));
}

int io_list_at(int dir, std::vector<std::string>* names) {
  names->clear();
  return outcome(again_if_interrupted([&] {
    names->clear();
    return disk().list_at(dir, names);
  }));
}
