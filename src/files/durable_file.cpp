// SPDX-License-Identifier: MIT
#include "files/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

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

DurableFile::~DurableFile() {
  discard();
}

std::string DurableFile::shown_temporary() const {
  return dir_.shown(temporary_.empty() ? name_ : temporary_);
}

int DurableFile::stage(std::string_view bytes, bool clear_stale) {
  return stage(std::vector<std::string_view>{bytes}, clear_stale);
}

int DurableFile::stage(const std::vector<std::string_view>& pieces, bool clear_stale) {
  discard();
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
  note_staged(this, false);
  failed_verb_ = "write the directory of";
  return directory_sync(dir_.fd());
}

void DurableFile::discard() {
  if (!staged_) return;
  staged_ = false;
  note_staged(this, false);
  const OnTheWayOut way_out;
  io_unlink_at(dir_.fd(), temporary_.empty() ? name_ : temporary_);
}
