/*
 * Keeps one process-wide tally, built on first use, that the sessions add to as they run; the
 * callback registered at static initialisation reads the totals only when it is called, not at
 * registration.
 */
#include "e2e/figures.h"

#include <algorithm>

#include "support/figures.h"

void Figures::terminal_tried(const std::string& term) {
  ++runs_;
  if (std::find(terms_.begin(), terms_.end(), term) == terms_.end()) terms_.push_back(term);
}

Figures& figures() {
  static Figures f;
  return f;
}

namespace {

[[maybe_unused]] const bool kKept = keep_figures_at_end("e2e", [] {
  const Figures& f = figures();
  return std::vector<Figure>{
      count_figure("runs", f.runs()),
      words_figure("terminal_types", f.terminal_types()),
      count_figure("signals_delivered", f.signals()),
      count_figure("ends_observed", f.ends()),
      count_figure("raw_output_checks", f.raw_checks()),
  };
});

}  // namespace
