// SPDX-License-Identifier: MIT
#include "e2e/figures.h"

#include <algorithm>

#include "support/figures.h"

// Each call counts as a run, but a terminal type is stored once: two sessions under "dumb" give
// two runs and one type.
void Figures::terminal_tried(const std::string& term) {
  ++runs_;
  if (std::find(terms_.begin(), terms_.end(), term) == terms_.end()) terms_.push_back(term);
}

// The local static is built on first use, so callers need no initialisation order.
Figures& figures() {
  static Figures f;
  return f;
}

namespace {

[[maybe_unused]] const bool kKept = record_figures_at_end([] {
  const Figures& f = figures();
  record_figure("e2e", "runs", f.runs());
  record_words("e2e", "terminal_types", f.terminal_types());
  record_figure("e2e", "signals_delivered", f.signals());
  record_figure("e2e", "ends_observed", f.ends());
  record_figure("e2e", "raw_output_checks", f.raw_checks());
});

}  // namespace
