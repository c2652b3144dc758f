// SPDX-License-Identifier: MIT
#include "faults/menu_operator.h"

#include <utility>

#include "support/screen_texts.h"

const std::string& ShownScreen::row(int r) const {
  static const std::string none;
  return r >= 1 && r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)]
                                                      : none;
}

MenuOperator::MenuOperator(Operator who, std::string lord_dir, std::string module_dir,
                           std::string sysop, std::string bbs)
    : who_(who),
      lord_dir_(std::move(lord_dir)),
      module_dir_(std::move(module_dir)),
      sysop_(std::move(sysop)),
      bbs_(std::move(bbs)) {}

std::string MenuOperator::keys_for(const ShownScreen& s) {
  // A menu waits with its cursor below its last choice, row 10 empty (the
  // quit question stands there).
  if (s.row(1).find(kMainTitle) != std::string::npos && s.row(6) == kMainQuit &&
      s.row(10).empty() && s.cursor_at(1, 8)) {
    // The first visit does the work; the next one quits.
    return menu_visits_++ > 0 ? "Q" : who_ == Operator::Configure ? "C" : "I";
  }
  if (s.row(10) == kQuitQuestion && s.cursor_at(27, 10)) return "Y";
  if (s.row(1) == kRunConfigFirst) {
    ++misses_shown_;
    return " ";
  }
  if (s.row(1) == kConfigTitle && s.row(8) == kConfigQuit && s.row(10).empty() &&
      s.cursor_at(1, 9)) {
    static constexpr char kFields[] = "LMSBQ";
    return next_field_ < 5 ? std::string(1, kFields[next_field_++]) : std::string();
  }
  // A dialogue: its prompt on the row above the cursor, which waits at the
  // start of an empty row.
  const int r = s.cursor_row;
  if (r < 2 || s.cursor_col != 1 || !s.row(r).empty()) return {};
  const std::string& prompt = s.row(r - 1);
  const std::string* reply = prompt == kLordPrompt     ? &lord_dir_
                             : prompt == kModulePrompt ? &module_dir_
                             : prompt == kSysopPrompt  ? &sysop_
                             : prompt == kBbsPrompt    ? &bbs_
                                                       : nullptr;
  if (reply == nullptr) return {};
  misses_shown_ += prompt == last_prompt_;
  last_prompt_ = prompt;
  return *reply + "\r";
}

bool MenuOperator::knows(const ShownScreen& screen) const {
  MenuOperator asked = *this;
  return !asked.keys_for(screen).empty();
}
