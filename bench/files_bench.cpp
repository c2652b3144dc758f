// SPDX-License-Identifier: MIT
// What the commands cost on large files of LORD's: the benchmark runs the
// real binary on a 1 GB LOGNOW.TXT and a 3RDPARTY.DAT of a million lines
// (generated under the build tree on the first run, kept for the next) and
// prints each figure beside its goal, as key=value lines. It reports; it
// never fails.
//
//   install --diff: a 1 GB log against a 1 KB one, time and peak memory;
//   uninstall --diff of two entries a million lines apart: its output;
//   status, which reads 3RDPARTY.DAT whole, against
//   LC_ALL=C grep -c -F 'ORVEK.EXE * ' on the same file.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Cost {
  double ms = 0;
  long peak_rss_kib = 0;
  std::size_t out_bytes = 0;
  int status = -1;
  std::uint64_t bytes_written = 0;  // what its writes passed to the kernel
};

// The bytes a process that has ended, not yet waited for, passed to write
// calls ("wchar" of its I/O counts).
std::uint64_t bytes_written_by(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

// `argv` run in `dir`, its standard output counted, its time and peak
// memory taken from wait4.
Cost run_once(const std::vector<std::string>& argv, const std::string& dir) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::setenv("LC_ALL", "C", 1);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Cost cost;
  char buf[65536];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    cost.out_bytes += static_cast<std::size_t>(n);
  ::close(out[0]);
  // Ended but not yet waited for, its counts can still be read.
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  cost.bytes_written = bytes_written_by(pid);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  cost.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  cost.peak_rss_kib = usage.ru_maxrss;
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return cost;
}

// The median time of `runs` runs, and the largest memory.
Cost run(const std::vector<std::string>& argv, const std::string& dir, int runs = 5) {
  std::vector<Cost> costs;
  for (int i = 0; i < runs; ++i) costs.push_back(run_once(argv, dir));
  std::sort(costs.begin(), costs.end(), [](const Cost& a, const Cost& b) { return a.ms < b.ms; });
  Cost median = costs[costs.size() / 2];
  for (const Cost& c : costs) median.peak_rss_kib = std::max(median.peak_rss_kib, c.peak_rss_kib);
  return median;
}

std::uint64_t size_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// A file of `size` bytes made of `line` again and again, written once.
void generate(const std::string& path, const std::string& head, const std::string& line,
              std::uint64_t lines, const std::string& tail) {
  const std::uint64_t want = head.size() + line.size() * lines + tail.size();
  if (size_of(path) == want) return;
  std::fprintf(stderr, "generating %s ...\n", path.c_str());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  std::string block;
  for (int i = 0; i < 4096; ++i) block += line;
  for (std::uint64_t i = 0; i < lines / 4096; ++i) out << block;
  for (std::uint64_t i = 0; i < lines % 4096; ++i) out << line;
  out << tail;
}

void board(const std::string& root, const std::string& log_head, std::uint64_t log_lines,
           const std::string& registry_lines_of) {
  ::mkdir(root.c_str(), 0755);
  ::mkdir((root + "/lord").c_str(), 0755);
  ::mkdir((root + "/igm").c_str(), 0755);
  std::ofstream((root + "/igm/ORVEKCFG.EXE").c_str()) << "MZ";
  const std::string log_line = "  `2The bard sang of a dragon, and of another one after it.\r\n";
  generate(root + "/lord/LOGNOW.TXT", log_head, log_line, log_lines, "");
  if (size_of(root + "/lord/3RDPARTY.DAT") == 0) {
    std::ofstream(root + "/lord/3RDPARTY.DAT", std::ios::binary) << registry_lines_of;
  }
}

void figure(const char* key, double value, const char* goal) {
  std::printf("%s=%.3f  # %s\n", key, value, goal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s INSTALLER DATA_DIR\n", argv[0]);
    return 0;
  }
  // Absolute: each run starts in a directory of its own.
  ::mkdir(argv[2], 0755);
  char path[PATH_MAX];
  const std::string installer = ::realpath(argv[1], path) != nullptr ? path : argv[1];
  const std::string data = ::realpath(argv[2], path) != nullptr ? path : argv[2];
  const std::string small = data + "/small";
  const std::string large = data + "/large";
  const std::string wide = data + "/wide";
  const std::string other = "DRAGON.EXE * C:\\LORD\\\r\n`2Dragon's Lair\r\n";
  board(small, "", 16, other);                 // about 1 KB of log
  board(large, "", (1ull << 30) / 62, other);  // about 1 GB of log
  board(wide, "", 16, other);                  // its registry is made below
  const std::vector<std::string> configure = {installer, "configure",    "--lord-dir",
                                              "",        "--module-dir", ""};
  for (const std::string& root : {small, large, wide}) {
    std::vector<std::string> c = configure;
    c[3] = root + "/lord/";
    c[5] = root + "/igm/";
    run_once(c, root + "/igm");
  }

  const Cost diff_small = run({installer, "install", "--diff"}, small + "/igm");
  const Cost diff_large = run({installer, "install", "--diff"}, large + "/igm");
  std::printf("log_bytes=%llu\n",
              static_cast<unsigned long long>(size_of(large + "/lord/LOGNOW.TXT")));
  figure("install_diff_1kb_ms", diff_small.ms, "the floor");
  figure("install_diff_1gb_ms", diff_large.ms, "at most twice install_diff_1kb_ms");
  figure("install_diff_time_ratio", diff_large.ms / std::max(diff_small.ms, 0.001), "goal <= 2");
  figure("install_diff_1gb_peak_mib", diff_large.peak_rss_kib / 1024.0,
         "goal: well under the 1024 MiB of the file");

  // A million lines of other programs between two entries of this IGM.
  const std::string entry =
      wide + "/igm/ORVEK.EXE * " + wide + "/lord/\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";
  const std::string registry = wide + "/lord/3RDPARTY.DAT";
  generate(registry, entry, "DOOR.EXE * C:\\LORD\\\r\n", 1000000, entry);
  const Cost uninstall = run({installer, "uninstall", "--diff"}, wide + "/igm");
  std::printf("registry_lines=1000004\n");
  figure("uninstall_diff_output_bytes", static_cast<double>(uninstall.out_bytes),
         "goal: two small parts, well under 2 KB");
  // The uninstall itself, and sed -i taking the same lines out, each on a
  // fresh copy of the registry, the median of five runs.
  const std::string pristine = data + "/registry-1m.orig";
  std::filesystem::copy_file(registry, pristine, std::filesystem::copy_options::overwrite_existing);
  auto fresh_runs = [&](const std::vector<std::string>& argv) {
    std::vector<Cost> costs;
    for (int i = 0; i < 5; ++i) {
      std::filesystem::copy_file(pristine, registry,
                                 std::filesystem::copy_options::overwrite_existing);
      costs.push_back(run_once(argv, wide + "/igm"));
    }
    std::sort(costs.begin(), costs.end(), [](const Cost& a, const Cost& b) { return a.ms < b.ms; });
    Cost median = costs[costs.size() / 2];
    for (const Cost& c : costs) median.peak_rss_kib = std::max(median.peak_rss_kib, c.peak_rss_kib);
    return median;
  };
  const Cost removal = fresh_runs({installer, "uninstall"});
  const Cost sed = fresh_runs({"sed", "-i", "/ORVEK.EXE \\* /,+1d", registry});
  const double registry_bytes = static_cast<double>(size_of(pristine));
  figure("uninstall_1m_ms", removal.ms, "the two entries taken out of a million lines");
  figure("sed_i_1m_ms", sed.ms, "sed -i taking the same lines out");
  figure("uninstall_time_ratio", removal.ms / std::max(sed.ms, 0.001), "goal <= 2");
  // The program's own memory taken off, as it runs beside a registry of two lines.
  const Cost baseline = run({installer, "status"}, small + "/igm");
  figure("uninstall_peak_ratio",
         (removal.peak_rss_kib - baseline.peak_rss_kib) * 1024.0 / registry_bytes,
         "peak memory beyond the program's own over the file's size, goal <= 2");
  figure("uninstall_written_ratio", static_cast<double>(removal.bytes_written) / registry_bytes,
         "bytes written (journal and file) over the file's size, goal <= 2");
  std::filesystem::copy_file(pristine, registry, std::filesystem::copy_options::overwrite_existing);

  const Cost status = run({installer, "status"}, wide + "/igm");
  const Cost grep = run({"grep", "-c", "-F", "ORVEK.EXE * ", registry}, wide + "/igm");
  figure("status_ms", status.ms, "reads 3RDPARTY.DAT whole");
  figure("grep_count_ms", grep.ms, "LC_ALL=C grep -c -F 'ORVEK.EXE * '");
  figure("status_time_ratio", status.ms / std::max(grep.ms, 0.001), "goal <= 2");
  // The program's own memory, beside a registry of two lines.
  const Cost status_small = run({installer, "status"}, small + "/igm");
  figure("status_peak_mib", status.peak_rss_kib / 1024.0, "with the program's own");
  figure("status_peak_over_small_mib", (status.peak_rss_kib - status_small.peak_rss_kib) / 1024.0,
         "goal <= registry_mib");
  figure("registry_mib", size_of(registry) / 1048576.0, "the file's size");
  return 0;
}
