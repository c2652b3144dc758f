// SPDX-License-Identifier: MIT
#include "files/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "files/disk_io.h"
#include "process/cleanup.h"

namespace {

constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// The files staged and not yet committed, for the way out that skips
// destructors (exit from a signal's end): a few at most at once.
std::array<DurableFile*, 8> staged_files{};

void remove_staged() {
  for (DurableFile*& f : staged_files) {
    if (f != nullptr) f->discard();
  }
}

void note_staged(DurableFile* f, bool staged) {
  static bool registered = false;
  if (!registered) {
    cleanup_register(remove_staged);
    registered = true;
  }
  for (DurableFile*& slot : staged_files) {
    if (staged && slot == nullptr) {
      slot = f;
      return;
    }
    if (!staged && slot == f) slot = nullptr;
  }
}

}  // namespace

DurableFile::DurableFile(const CheckedDirectory& dir, std::string name, std::string temporary,
                         mode_t mode, bool exact_mode)
    : dir_(dir),
      name_(std::move(name)),
      temporary_(std::move(temporary)),
      mode_(mode),
      exact_mode_(exact_mode) {}

DurableFile::DurableFile(ReadBack, const CheckedDirectory& dir, std::string temporary, mode_t mode)
    : dir_(dir),
      name_(temporary),
      temporary_(std::move(temporary)),
      mode_(mode),
      exact_mode_(false) {}

DurableFile::~DurableFile() {
  discard();
}

std::string DurableFile::shown_temporary() const {
  return dir_.shown(temporary_.empty() ? name_ : temporary_);
}

int DurableFile::stage(std::string_view bytes, bool clear_stale) {
  return stage(std::vector<std::string_view>{bytes}, clear_stale);
}

namespace {

// Who is to own a file put in place, and its mode.
struct Ownership {
  uid_t uid;
  gid_t gid;
  mode_t mode;  // 0: as created
};

// Ownership::mode as a file created with `mode` gets it under the umask.
mode_t created_mode(mode_t mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~mask & 07777;
}

// What the file replacing `name` in `dir` is to be owned by (see
// keep_ownership), or nothing where it keeps whatever it was created with.
// `maybe_there`: false where the directory's check has just found nothing
// under the name, which is then not looked at again.
std::optional<Ownership> ownership_for(int dir, const std::string& name, mode_t mode,
                                       bool maybe_there) {
  // The name looked at, not opened for reading: a file the user cannot
  // read still has an owner to keep. A link is looked at itself.
  struct stat st;
  if (maybe_there && io_look_at(dir, name, false, &st) == 0 && S_ISREG(st.st_mode)) {
    return Ownership{st.st_uid, st.st_gid, st.st_mode & 07777};
  }
  if (::geteuid() != 0 || io_stat(dir, &st) != 0 || st.st_uid == 0) return std::nullopt;
  return Ownership{st.st_uid, st.st_gid, created_mode(mode)};
}

// Gives the staged file open on `fd`, just created with `mode`, its owner,
// group and mode: 0, or the host error. What it was created with is known
// without a look (the running user's, its mode under the umask), so that a
// file already as it should be costs no call. A user other than root may
// not give a file away: the owner stays the user's then, the mode is kept
// all the same.
int give(int fd, mode_t mode, const Ownership& o) {
  bool chowned = false;
  if (::geteuid() != o.uid || ::getegid() != o.gid) {
    const int e = io_chown(fd, o.uid, o.gid);
    if (e != 0 && !(e == EPERM && ::geteuid() != 0)) return e;
    chowned = e == 0;
  }
  // A change of owner clears the set-ID bits: the mode goes after it.
  if (created_mode(mode) != o.mode || (chowned && (o.mode & 06000) != 0)) {
    return io_chmod(fd, o.mode);
  }
  return 0;
}

}  // namespace

int DurableFile::stage(const std::vector<std::string_view>& pieces, bool clear_stale) {
  discard();
  const std::optional<Ownership> owner =
      keep_ownership_
          ? ownership_for(dir_.fd(), name_, mode_, name_ != dir_.file() || dir_.file_maybe_there())
          : std::nullopt;
  const std::string& under = temporary_.empty() ? name_ : temporary_;
  int fd = -1;
  int e = io_open_at(dir_.fd(), under, kCreate, mode_, &fd);
  if (e == EEXIST && clear_stale && !temporary_.empty()) {
    // Left by a run killed while writing it: never put in place, so
    // nothing is lost with it.
    io_unlink_at(dir_.fd(), under);
    e = io_open_at(dir_.fd(), under, kCreate, mode_, &fd);
  }
  failed_verb_ = "create";
  if (e != 0) return e;
  failed_verb_ = "write";
  staged_ = true;
  note_staged(this, true);
  if (exact_mode_) e = io_chmod(fd, mode_);  // whatever the umask
  if (e == 0 && owner) e = give(fd, mode_, *owner);
  // Small pieces gathered into one write, large ones written where they
  // stand.
  constexpr std::size_t kGathered = 64 * 1024;
  off_t at = 0;
  std::string gathered;
  auto write_gathered = [&] {
    if (e == 0) e = io_write_at(fd, at, gathered);
    at += static_cast<off_t>(gathered.size());
    gathered.clear();
  };
  for (const std::string_view piece : pieces) {
    if (piece.size() < kGathered) {
      gathered.append(piece);
      continue;
    }
    write_gathered();
    if (e == 0) e = io_write_at(fd, at, piece);
    at += static_cast<off_t>(piece.size());
  }
  write_gathered();
  if (e == 0) e = io_sync(fd);
  if (const int c = io_close(fd); e == 0) e = c;
  if (e != 0) discard();
  return e;
}

int DurableFile::commit() {
  int e = 0;
  if (!temporary_.empty()) e = io_rename_at(dir_.fd(), temporary_, name_);
  failed_verb_ = "rename";
  if (e != 0) {
    discard();
    return e;
  }
  staged_ = false;
  in_place_ = true;
  note_staged(this, false);
  failed_verb_ = "write the directory of";
  return directory_sync(dir_.fd());
}

int DurableFile::remove() {
  if (!staged_) return 0;
  if (const int e = io_unlink_at(dir_.fd(), temporary_.empty() ? name_ : temporary_); e != 0) {
    return e;
  }
  staged_ = false;
  note_staged(this, false);
  return 0;
}

void DurableFile::discard() {
  if (!staged_) return;
  staged_ = false;
  note_staged(this, false);
  const OnTheWayOut way_out;
  io_unlink_at(dir_.fd(), temporary_.empty() ? name_ : temporary_);
}
