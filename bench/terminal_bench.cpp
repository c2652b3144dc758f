// SPDX-License-Identifier: MIT
// How light the installer is on the wire: drives it, the reference streams
// and programs in an 80x25 pseudo-terminal, and prints each figure beside
// its goal. It reports; it never fails.
//
//   orvek_terminal_bench [--runs N] [--term NAME] [--raw]
//
// --term sets TERM (xterm-256color by default, what most terminal programs
// and SSH clients send); --raw also prints each program's first frame and
// answers as escaped bytes.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pty_run.h"

namespace {

// Measures how many bytes, how much time and how much memory the installer's menu costs beside a
// reference stream and other menu programs, and prints a table and a list of goals. main builds
// the subjects, measure runs them in turn through pty_run and reduces the samples to one Figures
// each, and the printing code reads those by position and by step name. The first three subjects
// must keep their places, since the goals take them by index. The scratch directory has to outlive
// the last run, the raw dump included.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string escaped(const std::string& s) {
  std::string out;
  // Unsigned, so that bytes from 0x80 up do not count as below 0x20: UTF-8 text passes through as
  // it is, while a byte such as 0x01 comes out as \x01.
  for (unsigned char c : s) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// The step names every subject may have; a column of the table each.
const char* const kUnknownKey = "unknown key";
const char* const kDownKey = "Down";
const char* const kEcho = "typed char echoed";
const char* const kBackToMenu = "Enter, Q: back to the menu";

// One subject's results over all its runs. The three step vectors share an index, and they stay
// empty when no run produced output.
struct Figures {
  std::string name;
  bool ran = false;
  std::size_t first_bytes = 0;
  double first_ms = 0;
  double peak_rss_mib = 0;
  std::vector<std::string> step_names;
  std::vector<std::optional<std::size_t>> step_bytes;  // none: step not reached
  std::string screen;
  std::vector<std::string> step_screens;  // after each step, first run
};

// Runs every subject `runs` times, taking turns, so that whatever else the
// machine does falls on all of them alike.
std::vector<Figures> measure(const std::vector<PtySubject>& subjects, const PtyRunOptions& options,
                             int runs) {
  // The raw values behind one Figures. In bytes the outer index is the step and the inner one the
  // run; reached holds one flag per step for all runs together.
  struct Samples {
    std::vector<double> first_ms, rss;
    std::vector<std::size_t> first_bytes;
    std::vector<std::vector<std::size_t>> bytes;
    std::vector<bool> reached;
  };
  std::vector<Figures> figures(subjects.size());
  std::vector<Samples> samples(subjects.size());
  for (std::size_t k = 0; k < subjects.size(); ++k) {
    figures[k].name = subjects[k].name;
    samples[k].bytes.resize(subjects[k].steps.size());
    // Starts true and is cleared by a single miss, so a step counts only if every run that gave
    // output reached it.
    samples[k].reached.assign(subjects[k].steps.size(), true);
  }
  for (int i = 0; i < runs; ++i) {
    for (std::size_t k = 0; k < subjects.size(); ++k) {
      const PtyRun run = pty_run(subjects[k], options);
      // A run without a first frame adds no samples at all, so it cannot pull the median towards
      // 0.
      if (!run.first.reached) continue;
      Figures& f = figures[k];
      Samples& m = samples[k];
      // The screens come from the first run that gave output, which is why this test must come
      // before f.ran is set.
      if (!f.ran) {
        f.screen = run.first.screen;
        for (const auto& step : run.steps) f.step_screens.push_back(step.screen);
      }
      f.ran = true;
      m.first_bytes.push_back(run.first.bytes);
      m.first_ms.push_back(run.first.ms);
      m.rss.push_back(static_cast<double>(run.peak_rss_kib) / 1024.0);
      for (std::size_t s = 0; s < run.steps.size(); ++s) {
        if (!run.steps[s].reached) m.reached[s] = false;
        // Stored even for a missed step; the cleared flag keeps such a value out of the figures.
        m.bytes[s].push_back(run.steps[s].bytes);
      }
    }
  }
  for (std::size_t k = 0; k < subjects.size(); ++k) {
    Figures& f = figures[k];
    const Samples& m = samples[k];
    // Past this point there is at least one sample of each kind, which the dereferenced
    // max_element calls below depend on.
    if (!f.ran) continue;
    f.first_bytes = *std::max_element(m.first_bytes.begin(), m.first_bytes.end());
    // Time takes the median, so a few slow runs do not move it, while bytes and memory take the
    // worst run.
    f.first_ms = median(m.first_ms);
    f.peak_rss_mib = *std::max_element(m.rss.begin(), m.rss.end());
    for (std::size_t s = 0; s < subjects[k].steps.size(); ++s) {
      f.step_names.push_back(subjects[k].steps[s].name);
      if (m.reached[s]) {
        f.step_bytes.push_back(*std::max_element(m.bytes[s].begin(), m.bytes[s].end()));
      } else {
        f.step_bytes.push_back(std::nullopt);
      }
    }
  }
  return figures;
}

// Three results: the byte count, "n/a" for a step that some run missed, and "-" for a step the
// subject does not have.
std::string step_cell(const Figures& f, const char* name) {
  for (std::size_t s = 0; s < f.step_names.size(); ++s) {
    if (f.step_names[s] == name) {
      return f.step_bytes[s] ? std::to_string(*f.step_bytes[s]) : "n/a";
    }
  }
  return "-";
}

// Unlike step_cell, this gives the same empty result for a missed step and for one the subject
// lacks.
std::optional<std::size_t> step_bytes(const Figures& f, const char* name) {
  for (std::size_t s = 0; s < f.step_names.size(); ++s) {
    if (f.step_names[s] == name) return f.step_bytes[s];
  }
  return std::nullopt;
}

// One more run of a subject, its bytes printed so that they can be read.
void dump_raw(const PtySubject& subject, const PtyRunOptions& options) {
  // A fresh run made after the measuring, so its byte counts may differ from those in the table.
  const PtyRun run = pty_run(subject, options);
  std::printf("\n--- %s\nfirst frame, %zu B: %s\n", subject.name.c_str(), run.first.bytes,
              escaped(run.first.raw).c_str());
  for (std::size_t s = 0; s < run.steps.size(); ++s) {
    std::printf("%s, %zu B: %s\n", subject.steps[s].name.c_str(), run.steps[s].bytes,
                escaped(run.steps[s].raw).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // An odd count makes the median a real sample: with 21 values it is v[10], ten below it and ten
  // above.
  int runs = 21;
  bool raw = false;
  PtyRunOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is no number, and max turns that into one run. A --runs without
      // a value falls through to the usage message.
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--term") == 0 && i + 1 < argc) {
      options.term = argv[++i];
    } else if (std::strcmp(argv[i], "--raw") == 0) {
      raw = true;
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--term NAME] [--raw]\n", argv[0]);
      return 2;
    }
  }

  // mkdtemp writes the final name into this array, so it must be writable, and scratch points into
  // it.
  char scratch_template[] = "/tmp/orvek-bench-XXXXXX";
  const char* scratch = ::mkdtemp(scratch_template);
  if (scratch == nullptr) {
    std::perror("mkdtemp");
    return 0;
  }

  std::vector<PtySubject> subjects;
  // No steps, so the table shows "-" in its key columns. Raw output keeps the terminal from
  // altering the line ends of the stream.
  subjects.push_back({"floor stream (cat)", {"cat", ORVEK_BENCH_FLOOR}, "", {}, "", true});
  // The steps build on each other: "c" opens the configuration screen, "s" the name dialogue, and
  // "a" is typed into that dialogue. If one misses its text, those after it are not sent and show
  // as "n/a". Ctrl-C ends the program.
  subjects.push_back({"orvek-install",
                      {ORVEK_BENCH_INSTALLER},
                      scratch,
                      {{kUnknownKey, "x", ""},
                       {kDownKey, "", "", true},
                       {"configuration screen", "c", "Please enter your configuration"},
                       {"name dialogue", "s", "Please enter your name"},
                       {kEcho, "a", ""},
                       {kBackToMenu, "\rq", "<- DO FIRST!"}},
                      "\x03",
                      false});
  // The quit keys match that program's own question: "q" asks, "y" confirms.
  subjects.push_back({"plain ncurses program",
                      {ORVEK_BENCH_PLAIN_NCURSES},
                      "",
                      {{kUnknownKey, "x", ""}, {kDownKey, "", "", true}},
                      "qy",
                      false});
  const char* title = "Quorix Orvek LORD IGM Installation";
  // dialog and whiptail join only when they are on PATH, and behind the three fixed subjects, so
  // the indexes used below hold either way.
  if (auto dialog = find_on_path("dialog")) {
    subjects.push_back({"dialog --menu",
                        {*dialog, "--menu", title, "0", "0", "0", "C", "Configure Quorix Orvek",
                         "I", "Install IGM", "Q", "Quit"},
                        "",
                        {{kUnknownKey, "x", ""}, {kDownKey, "", "", true}},
                        "\r",
                        false});
  }
  if (auto whiptail = find_on_path("whiptail")) {
    subjects.push_back({"whiptail --menu",
                        {*whiptail, "--menu", title, "12", "50", "3", "C", "Configure Quorix Orvek",
                         "I", "Install IGM", "Q", "Quit"},
                        "",
                        {{kUnknownKey, "x", ""}, {kDownKey, "", "", true}},
                        "\r",
                        false});
  }

  const std::vector<Figures> figures = measure(subjects, options, runs);

  const Figures& floor = figures[0];
  const Figures& orvek = figures[1];
  const Figures& plain = figures[2];

  std::printf("Main menu in an %dx%d pseudo-terminal, TERM=%s, %d runs each\n", options.cols,
              options.rows, options.term.c_str(), runs);
  std::printf("(bytes: the most of any run; ms: median; RSS: the most of any run)\n\n");
  std::printf("%-24s %12s %12s %8s %12s %10s %10s  %s\n", "program", "first frame", "unknown key",
              "Down", "typed char", "first ms", "peak RSS", "screen");
  for (const Figures& f : figures) {
    if (!f.ran) {
      std::printf("%-24s did not start\n", f.name.c_str());
      continue;
    }
    // The floor is recognised by its address. For the others the whole signature is compared, so a
    // different colour or cursor position is enough for "differs".
    const char* screen = &f == &floor               ? "reference"
                         : f.screen == floor.screen ? "same as floor"
                                                    : "differs";
    std::printf("%-24s %10zu B %12s %8s %12s %10.2f %6.2f MiB  %s\n", f.name.c_str(), f.first_bytes,
                step_cell(f, kUnknownKey).c_str(), step_cell(f, kDownKey).c_str(),
                step_cell(f, kEcho).c_str(), f.first_ms, f.peak_rss_mib, screen);
  }

  std::printf("\nGoals for orvek-install:\n");
  // An empty met prints "not measured", which keeps a goal without a figure apart from a missed
  // one.
  auto line = [](const char* goal, const std::string& figure, std::optional<bool> met) {
    std::printf("  %-46s %-30s %s\n", goal, figure.c_str(),
                !met ? "not measured" : (*met ? "met" : "MISSED"));
  };
  char buf[128];
  if (orvek.ran && floor.ran) {
    // The divisor is not 0, as ran requires a first frame of at least one byte. For example, 1300
    // B against 1000 B gives 1.30 and meets the goal.
    const double ratio =
        static_cast<double>(orvek.first_bytes) / static_cast<double>(floor.first_bytes);
    std::snprintf(buf, sizeof buf, "%zu / %zu B = %.2f x", orvek.first_bytes, floor.first_bytes,
                  ratio);
    line("first frame <= 1.4 x floor stream", buf, ratio <= 1.4);
  }
  if (auto b = step_bytes(orvek, kUnknownKey)) {
    line("unknown key on the main menu <= 8 B", std::to_string(*b) + " B", *b <= 8);
  }
  {
    const auto b = step_bytes(orvek, kEcho);
    // This line is printed even without a figure, whereas the unknown key goal above is left out
    // when its step has none.
    line("typed char in a dialogue echoed in <= 16 B",
         b ? std::to_string(*b) + " B" : "no dialogue yet",
         b ? std::optional<bool>(*b <= 16) : std::nullopt);
  }
  if (orvek.ran && plain.ran) {
    std::snprintf(buf, sizeof buf, "%.2f ms vs %.2f ms", orvek.first_ms, plain.first_ms);
    line("first frame time <= plain ncurses program's", buf, orvek.first_ms <= plain.first_ms);
  }
  if (orvek.ran) {
    std::snprintf(buf, sizeof buf, "%.2f MiB", orvek.peak_rss_mib);
    line("peak RSS < 3 MiB", buf, orvek.peak_rss_mib < 3.0);
  }
  for (std::size_t s = 0; s < orvek.step_names.size(); ++s) {
    // A byte count here means that every counted run reached the step, so the stored screen does
    // show the menu.
    if (orvek.step_names[s] != kBackToMenu || !orvek.step_bytes[s]) continue;
    std::printf(
        "\nThe menu drawn again after the configuration screen (%zu B): %s\n", *orvek.step_bytes[s],
        orvek.step_screens[s] == floor.screen ? "same screen as the floor stream" : "DIFFERS");
  }
  // Both screens are printed as signatures, so colour marks such as {59} and the cursor line
  // appear in the text.
  if (orvek.ran && orvek.screen != floor.screen) {
    std::printf(
        "\norvek-install's first frame differs from the floor stream's screen:\n%s\nfloor:\n%s",
        orvek.screen.c_str(), floor.screen.c_str());
  }
  if (raw) {
    for (const auto& s : subjects) dump_raw(s, options);
  }
  // Comes after the raw dump, because the installer is run there once more with scratch as its
  // working directory.
  std::filesystem::remove_all(scratch);
  return 0;
}
