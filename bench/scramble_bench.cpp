// How fast the scrambler rewrites a large file, beside cat copying it: the
// per-byte read loop must cost memory speed, not a kernel call per byte.
// Prints each figure beside its goal; it never fails.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "util/scrambler.h"

namespace {

constexpr std::size_t kFileSize = 64u << 20;
const char* const kFile = "big.dat";

// A file of text-like bytes with no byte that the shift could turn into 26
// or that is 26 itself, so that every pass copies the whole file.
void make_file() {
  std::vector<char> chunk(1 << 20);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(32 + i % 95);
  const int fd = ::open(kFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (std::size_t done = 0; done < kFileSize; done += chunk.size()) {
    if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) std::abort();
  }
  ::close(fd);
}

// Runs cat with the file on its input and a fresh copy on its output.
void cat_copy(bool sync) {
  const int in = ::open(kFile, O_RDONLY);
  const int out = ::open("copy.dat", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::execlp("cat", "cat", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (sync) ::fsync(out);
  ::close(in);
  ::close(out);
}

void BM_ScrambleFile(benchmark::State& state) {
  bool scrambled = false;
  for (auto _ : state) {
    // Each pass undoes the last, so the file keeps its size and content.
    if (scrambled) {
      unscramble_file(kFile);
    } else {
      scramble_file(kFile);
    }
    scrambled = !scrambled;
  }
  if (scrambled) unscramble_file(kFile);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_CatCopy(benchmark::State& state) {
  for (auto _ : state) cat_copy(false);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_CatCopyThenFsync(benchmark::State& state) {
  for (auto _ : state) cat_copy(true);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_ScrambleFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_CatCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_CatCopyThenFsync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// Keeps each benchmark's time per pass while the console shows the usual table.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto dir =
      std::filesystem::temp_directory_path() / ("orvek-scramble-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  make_file();

  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);

  const double scramble = collector.ms["BM_ScrambleFile/iterations:6/real_time"];
  const double cat = collector.ms["BM_CatCopy/iterations:6/real_time"];
  const double cat_sync = collector.ms["BM_CatCopyThenFsync/iterations:6/real_time"];
  if (scramble <= 0 || cat <= 0) return 0;
  // The scrambler flushes its copy to the disk before it renames it over the
  // original, so that the file always holds its old bytes or its new ones;
  // cat does not, so the goal is also shown against cat followed by fsync.
  std::printf("\nGoal for the scrambler (64 MiB file): at least half as fast as cat copying it\n");
  std::printf("  %-34s %8.1f ms\n", "scramble_file", scramble);
  std::printf("  %-34s %8.1f ms   %.2f x   %s\n", "cat", cat, cat / scramble,
              cat / scramble >= 0.5 ? "met" : "MISSED");
  if (cat_sync > 0) {
    std::printf("  %-34s %8.1f ms   %.2f x   %s\n", "cat, then fsync of the copy", cat_sync,
                cat_sync / scramble, cat_sync / scramble >= 0.5 ? "met" : "MISSED");
  }
  return 0;
}
