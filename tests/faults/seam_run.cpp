// SPDX-License-Identifier: MIT
#include "faults/seam_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <sstream>
#include <thread>

#include "commands/command_line.h"
#include "commands/run_command.h"
#include "files/disk.h"
#include "process/program_exit.h"
#include "screens/main_menu.h"
#include "support/scripted_console.h"
#include "terminal/console.h"

namespace fs = std::filesystem;

namespace {

// The absolute form of a name as the caller gave it, links not resolved.
std::string absolute(int dir, const char* path) {
  if (path == nullptr) return {};
  if (path[0] == '/') return path;
  char base[PATH_MAX];
  if (dir == AT_FDCWD) {
    if (::getcwd(base, sizeof base) == nullptr) return path;
    return std::string(base) + "/" + path;
  }
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
  const ssize_t n = ::readlink(link, base, sizeof base - 1);
  if (n <= 0) return path;
  return std::string(base, static_cast<std::size_t>(n)) + "/" + path;
}

bool opens_for_writing(int flags) {
  return (flags & (O_WRONLY | O_RDWR)) != 0;
}

// The host's disk, each call logged to `log` (a descriptor of the parent's)
// as it is made, the chosen one held, failed or the process killed before
// it. `held` is the mark made once the chosen call is held.
class SeamDisk : public HostDisk {
 public:
  SeamDisk(const SeamFault& fault, int log, std::string held)
      : fault_(fault), log_(log), held_(std::move(held)) {}

  int openat(int dir, const char* path, int flags, mode_t mode) override {
    const std::string name = absolute(dir, path);
    if (due("openat", opens_for_writing(flags), name)) return fail();
    return opened(HostDisk::openat(dir, path, flags, mode), name, flags);
  }
  int reopen(int fd, int flags) override {
    const auto it = files_.find(fd);
    const std::string name = it == files_.end() ? "fd " + std::to_string(fd) : it->second.name;
    if (due("reopen", opens_for_writing(flags), name)) return fail();
    return opened(HostDisk::reopen(fd, flags), name, flags);
  }
  // The close of a place is logged apart: a descriptor opened on a
  // directory (to walk a path, sync its entries or lock it) is only ever
  // read, and one that only names a place (O_PATH) not even that, so its
  // close has nothing to lose and the layer does not check it.
  int close(int fd) override {
    const auto it = files_.find(fd);
    const bool place = it != files_.end() && it->second.place;
    const bool chosen = due_fd(place ? "close_place" : "close", fd);
    files_.erase(fd);
    const int r = HostDisk::close(fd);  // a failed close has let go all the same
    return chosen ? fail() : r;
  }
  ssize_t read(int fd, void* buf, std::size_t n) override {
    return due_fd("read", fd) ? fail() : HostDisk::read(fd, buf, n);
  }
  ssize_t pread(int fd, void* buf, std::size_t n, off_t at) override {
    return due_fd("pread", fd) ? fail() : HostDisk::pread(fd, buf, n, at);
  }
  ssize_t write(int fd, const void* buf, std::size_t n) override {
    if (!due_fd("write", fd)) return HostDisk::write(fd, buf, n);
    return fault_.short_write ? HostDisk::write(fd, buf, n / 2) : fail();
  }
  ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t at) override {
    if (!due_fd("pwrite", fd)) return HostDisk::pwrite(fd, buf, n, at);
    return fault_.short_write ? HostDisk::pwrite(fd, buf, n / 2, at) : fail();
  }
  int fsync(int fd) override { return due_fd("fsync", fd) ? fail() : HostDisk::fsync(fd); }
  int ftruncate(int fd, off_t length) override {
    return due_fd("ftruncate", fd) ? fail() : HostDisk::ftruncate(fd, length);
  }
  off_t lseek(int fd, off_t offset, int whence) override {
    return due_fd("lseek", fd) ? fail() : HostDisk::lseek(fd, offset, whence);
  }
  int fstat(int fd, struct stat* st) override {
    return due_fd("fstat", fd) ? fail() : HostDisk::fstat(fd, st);
  }
  int renameat(int dir, const char* from, const char* to) override {
    return due("renameat", true, absolute(dir, to)) ? fail() : HostDisk::renameat(dir, from, to);
  }
  int unlinkat(int dir, const char* path) override {
    return due("unlinkat", true, absolute(dir, path)) ? fail() : HostDisk::unlinkat(dir, path);
  }
  int fchmod(int fd, mode_t mode) override {
    return due_fd("fchmod", fd) ? fail() : HostDisk::fchmod(fd, mode);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    return due_fd("fchown", fd) ? fail() : HostDisk::fchown(fd, owner, group);
  }
  int get_flags(int fd) override {
    return due_fd("get_flags", fd) ? fail() : HostDisk::get_flags(fd);
  }
  int set_flags(int fd, int flags) override {
    return due_fd("set_flags", fd) ? fail() : HostDisk::set_flags(fd, flags);
  }
  int lock_record(int fd, bool exclusive) override {
    if (due_fd("lock_record", fd)) return fail();
    return fault_.no_locks ? no_lock() : HostDisk::lock_record(fd, exclusive);
  }
  int lock_flock(int fd) override {
    if (due_fd("lock_flock", fd)) return fail();
    return fault_.no_locks ? no_lock() : HostDisk::lock_flock(fd);
  }
  int list_at(int dir, std::vector<std::string>* names) override {
    return due("list_at", false, absolute(dir, ".")) ? fail() : HostDisk::list_at(dir, names);
  }

 private:
  struct File {
    std::string name;
    bool writing;
    bool place;  // a directory, or only a name's place
  };

  int opened(int fd, const std::string& name, int flags) {
    struct stat st;
    // The host's own look: not one of the layer's calls.
    if (fd >= 0) {
      const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
      files_[fd] = {name, opens_for_writing(flags), directory || (flags & O_PATH) != 0};
    }
    return fd;
  }

  bool due_fd(const char* call, int fd) {
    const auto it = files_.find(fd);
    if (it == files_.end()) return due(call, false, "fd " + std::to_string(fd));
    return due(call, it->second.writing, it->second.name);
  }

  // Logs the call; true when it is the one to fail. A kill happens here.
  bool due(const char* call, bool writing, const std::string& name) {
    if (fault_.before_each) fault_.before_each(call);
    const bool named = name.size() >= fault_.name_ends.size() &&
                       name.compare(name.size() - fault_.name_ends.size(), std::string::npos,
                                    fault_.name_ends) == 0;
    const bool counts = (fault_.call.empty() || fault_.call == call) && named;
    const bool writes = std::strcmp(call, "write") == 0 || std::strcmp(call, "pwrite") == 0;
    const bool chosen =
        counts && fault_.nth > 0 && ++seen_ == fault_.nth && (!fault_.short_write || writes);
    std::string line = chosen ? "*" : "";
    line.append(call).append(writing ? " w " : " r ").append(name).append("\n");
    // The log is the parent's record of the run: written at once, so that
    // a kill loses none of it.
    if (::write(log_, line.data(), line.size()) < 0) std::_Exit(120);
    if (chosen && fault_.before) fault_.before();
    if (chosen && fault_.hold_ms > 0) hold();
    if (chosen && fault_.kill) ::raise(SIGKILL);
    return chosen && !fault_.only_before;
  }

  // Marks that the run is at its chosen call, then waits there.
  void hold() const {
    const int mark = ::open(held_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (mark < 0) std::_Exit(126);
    ::close(mark);
    timespec nap = {fault_.hold_ms / 1000, (fault_.hold_ms % 1000) * 1000000L};
    while (::nanosleep(&nap, &nap) != 0 && errno == EINTR) {
    }
  }

  int fail() const {
    errno = fault_.error;
    return -1;
  }
  static int no_lock() {
    errno = ENOLCK;
    return -1;
  }

  const SeamFault& fault_;
  int log_;
  std::string held_;
  int seen_ = 0;
  std::map<int, File> files_;
};

// The operator's keys, in-process: asked for the screen as it stands
// each time the program waits for a key and none typed is left.
class Operating : public KeySource {
 public:
  explicit Operating(MenuOperator& who) : who_(who) {}

  Key wait_key() override {
    if (pending_.empty()) {
      for (unsigned char c : who_.keys_for(shown())) pending_.push_back(char_key(c));
    }
    if (pending_.empty()) throw ScriptEnded{};
    const Key k = pending_.front();
    pending_.pop_front();
    return k;
  }
  bool poll_break(int* signal) override {
    *signal = 0;
    return false;
  }
  void discard_pending() override { pending_.clear(); }

 private:
  static ShownScreen shown() {
    ShownScreen s;
    char buffer[SCREEN_COLS];
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
      std::string row(model_row_text(console_screen(), r, buffer));
      while (!row.empty() && row.back() == ' ') row.pop_back();
      s.rows.push_back(std::move(row));
    }
    s.cursor_col = console_screen().col;
    s.cursor_row = console_screen().row;
    return s;
  }

  MenuOperator& who_;
  std::deque<Key> pending_;
};

int open_record(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

}  // namespace

const SeamCall* SeamRun::failed_call() const {
  for (const SeamCall& c : calls) {
    if (c.failed) return &c;
  }
  return nullptr;
}

std::map<std::string, int> SeamRun::counts() const {
  std::map<std::string, int> n;
  for (const SeamCall& c : calls) ++n[c.call];
  return n;
}

Board::Board() {
  dir_.mkdir("work");
  dir_.mkdir("lord");
  dir_.mkdir("igm");
  dir_.mkdir("runs");
}

void Board::reset(const std::string& registry, const std::string& log,
                  const std::optional<std::string>& settings) const {
  for (const auto& e : fs::directory_iterator(work_dir())) fs::remove_all(e.path());
  // A journal an earlier run left beside LORD's files goes too.
  for (const auto& e : fs::directory_iterator(lord_dir())) fs::remove_all(e.path());
  write_file(registry_file(), registry);
  write_file(log_file(), log);
  write_file(module_dir() + "ORVEKCFG.EXE", "MZ module configuration program");
  if (settings) write_file(settings_file(), *settings);
}

std::optional<std::string> Board::read(const std::string& path) const {
  return read_regular_file(path);
}

std::vector<std::string> Board::work_files() const {
  return names_in(work_dir());
}

std::string Board::new_records() const {
  const std::string records = dir_ / ("runs/" + std::to_string(++runs_) + "/");
  fs::create_directory(records);
  return records;
}

int Board::start_child(const std::string& records, const SeamFault& fault,
                       const std::function<int()>& body) const {
  const int log = open_record(records + "calls");
  const int stdout_file = open_record(records + "stdout");
  const int stderr_file = open_record(records + "stderr");
  if (log < 0 || stdout_file < 0 || stderr_file < 0) return 0;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(stdout_file, STDOUT_FILENO);
    ::dup2(stderr_file, STDERR_FILENO);
    if (::chdir(work_dir().c_str()) != 0) std::_Exit(121);
    SeamDisk disk(fault, log, records + "held");
    int status = 122;
    {
      DiskInUse use(disk);
      status = body();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  ::close(log);
  ::close(stdout_file);
  ::close(stderr_file);
  if (pid < 0) return 0;
  records_[pid] = records;
  return pid;
}

SeamRun Board::wait_for(int pid) const {
  SeamRun run;
  const auto it = records_.find(pid);
  if (pid <= 0 || it == records_.end()) {
    run.err = "the run could not be started in " + root();
    return run;
  }
  const std::string records = it->second;
  records_.erase(it);
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.calls = parse_call_log(read_file(records + "calls"));
  run.out = read_file(records + "stdout");
  run.err = read_file(records + "stderr");
  // What only the child knows of the screens came back as a file of its own.
  if (const std::optional<std::string> screens = read_regular_file(records + "screens")) {
    std::istringstream record(*screens);
    record >> run.restores >> run.misses_shown;
    record.ignore(1);
    std::getline(record, run.stuck_screen, '\0');
  }
  fs::remove_all(records);
  return run;
}

bool Board::wait_held(int pid, int timeout_ms) const {
  const auto it = records_.find(pid);
  if (it == records_.end()) return false;
  const std::string mark = it->second + "held";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(mark)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

SeamRun Board::in_child(const SeamFault& fault, const std::function<int()>& body) const {
  return wait_for(start_child(new_records(), fault, body));
}

namespace {

int run_words(const std::vector<std::string>& args) {
  const std::vector<std::string_view> words(args.begin(), args.end());
  return run_command_line(parse_command_line(words));
}

}  // namespace

int Board::start_command(const std::vector<std::string>& args, const SeamFault& fault) const {
  return start_child(new_records(), fault, [args] { return run_words(args); });
}

SeamRun Board::command(const std::vector<std::string>& args, const SeamFault& fault) const {
  return in_child(fault, [&] { return run_words(args); });
}

SeamRun Board::screens(Operator who, const SeamFault& fault, const std::string& sysop,
                       const std::string& bbs) const {
  return wait_for(start_screens(who, fault, sysop, bbs));
}

int Board::start_screens(Operator who, const SeamFault& fault, const std::string& sysop,
                         const std::string& bbs) const {
  const std::string records = new_records();
  return start_child(records, fault, [&] {
    MenuOperator at_keys(who, lord_dir(), module_dir(), sysop, bbs);
    Operating keys(at_keys);
    RecordingDisplay display;
    VirtualClock clock;
    console_start(keys, display, clock);
    int status = 123;
    std::string stuck;
    try {
      main_menu();
    } catch (const ProgramExit& end) {
      status = finish_program(end);
    } catch (const ScriptEnded&) {
      char buffer[SCREEN_COLS];
      for (int r = 1; r <= SCREEN_ROWS; ++r) {
        stuck.append(model_row_text(console_screen(), r, buffer)).append("\n");
      }
      console_stop();
      status = 124;
    }
    std::string record = std::to_string(display.restores) + " " +
                         std::to_string(at_keys.misses_shown()) + "\n" + stuck;
    write_file(records + "screens", record);
    return status;
  });
}

namespace {

// Whether the descriptor flags `call` reads or sets are those of a file
// just opened (the open's last step) rather than of one at work.
bool flags_of_an_open(const SeamRun& run, const SeamCall& call) {
  if (call.call != "get_flags" && call.call != "set_flags") return false;
  for (std::size_t i = static_cast<std::size_t>(&call - run.calls.data()); i-- > 0;) {
    const SeamCall& before = run.calls[i];
    if (before.name != call.name) continue;
    // The open looks at what it opened before it sets the flags.
    if (before.call == "get_flags" || before.call == "set_flags" || before.call == "fstat") {
      continue;
    }
    return before.call == "open" || before.call == "openat";
  }
  return false;
}

}  // namespace

bool fails_as_read(const SeamRun& run, const SeamCall& c) {
  for (const char* read : {"read", "pread", "lseek", "fstat", "stat", "lstat", "list_at"}) {
    if (c.call == read) return true;
  }
  // A file that opened and then could not be given its flags is told as
  // a failed look at it.
  if (flags_of_an_open(run, c)) return true;
  return !c.writing && (c.call == "open" || c.call == "openat" || c.call == "close" ||
                        c.call == "get_flags" || c.call == "set_flags");
}

bool is_look(const SeamRun& run, const SeamCall& c) {
  return c.call == "open" || c.call == "openat" || c.call == "stat" || c.call == "lstat" ||
         c.call == "fstat" || c.call == "list_at" || flags_of_an_open(run, c);
}
