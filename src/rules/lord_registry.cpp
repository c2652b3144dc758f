#include "rules/lord_registry.h"

#include "files/end_mark.h"

std::vector<std::size_t> entry_positions(std::string_view bytes, std::string_view entry) {
  std::vector<std::size_t> found;
  if (entry.empty()) return found;
  std::size_t at = 0;
  while ((at = bytes.find(entry, at)) != std::string_view::npos) {
    if (at == 0 || bytes[at - 1] == '\n') {
      found.push_back(at);
      at += entry.size();
    } else {
      ++at;
    }
  }
  return found;
}

std::string without_entry(std::string_view bytes, std::string_view entry) {
  std::string out;
  std::size_t kept_from = 0;
  for (const std::size_t at : entry_positions(bytes, entry)) {
    out.append(bytes.substr(kept_from, at - kept_from));
    kept_from = at + entry.size();
  }
  out.append(bytes.substr(kept_from));
  return out;
}

std::string after_append(std::string_view bytes, std::string_view text) {
  const std::size_t start = append_window_start(bytes.size());
  const std::size_t cut = append_cut_in_tail(bytes.substr(start));
  std::string out(bytes.substr(0, cut == std::string_view::npos ? bytes.size() : start + cut));
  out.append(text);
  return out;
}
