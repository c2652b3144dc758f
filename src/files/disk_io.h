// SPDX-License-Identifier: MIT
// The file layer's calls through the disk (see disk.h), each with the
// layer's rules written once:
//   - a call cut short by a signal is made again, once the program has
//     ended if the signal calls for that; a close is the exception: cut
//     short, it has let go of the descriptor all the same;
//   - a read may bring fewer bytes than asked; only a read of none is the
//     end of the file;
//   - a write that stores fewer bytes than asked has met a full disk.
// Every function returns 0 or the host's error number.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A name opened in the directory `dir` is open on.
int io_open_at(int dir, const std::string& name, int flags, mode_t mode, int* fd);
// The file the place `place` names (O_PATH), opened again with `flags`.
int io_reopen(int place, int flags, int* fd);
int io_close(int fd);

// One read of up to `n` bytes: *got is 0 only at the end of the file.
int io_read(int fd, void* buf, std::size_t n, std::size_t* got);
// The `n` bytes at `at`, fewer only where the file ends first.
int io_read_at(int fd, off_t at, std::size_t n, std::string* bytes);
// Every byte from `at` to the end of the file, appended to *bytes.
int io_read_from(int fd, off_t at, std::string* bytes);

// One write of `n` bytes; *stored tells how many reached the file, even
// when they were too few (ENOSPC).
int io_write(int fd, const void* bytes, std::size_t n, std::size_t* stored);
// The bytes written at `at`, in one write.
int io_write_at(int fd, off_t at, std::string_view bytes);
// The bytes written in one write at the file's true end, as O_APPEND
// appends however other programs write to it meanwhile. The descriptor is
// left appending until a write of io_write or io_write_at on it, which
// first puts it back to writing where it is told. *stored tells how many
// reached the file.
int io_append(int fd, std::string_view bytes, std::size_t* stored);
// Where the descriptor stands: after an append, the end of its own bytes,
// however many others wrote before or after them.
int io_offset(int fd, off_t* at);
int io_sync(int fd);
int io_truncate(int fd, off_t length);

int io_stat(int fd, struct stat* st);
int io_size(int fd, off_t* size);
// A look at the name `name` in `dir` through a descriptor that only names
// its place (O_PATH, closed again): following a final link, or looking at
// the link itself.
int io_look_at(int dir, const std::string& name, bool follow_links, struct stat* st);
// Names in the directory `dir` is open on.
int io_rename_at(int dir, const std::string& from, const std::string& to);
int io_unlink_at(int dir, const std::string& name);
int io_chmod(int fd, mode_t mode);
int io_chown(int fd, uid_t owner, gid_t group);
// Whether the open file may be used as `mode` (W_OK ...) asks.
int io_access(int fd, int mode);

// The locks, not waiting: EAGAIN, EACCES or EWOULDBLOCK while another
// program holds them, EINTR when a signal cut the try short (not tried
// again here: the waits of file_lock.h keep their deadline).
int io_lock_record(int fd, bool exclusive);
int io_lock_flock(int fd);

// The names in the directory `dir` is open on.
int io_list_at(int dir, std::vector<std::string>* names);

// While one lives, a call cut short by a signal is only made again and
// never ends the program: for what runs on the way out of a failure (a
// take-back, a put-back), which nothing may cut short or end twice.
class OnTheWayOut {
 public:
  OnTheWayOut();
  ~OnTheWayOut();
  OnTheWayOut(const OnTheWayOut&) = delete;
  OnTheWayOut& operator=(const OnTheWayOut&) = delete;
};
