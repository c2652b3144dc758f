#include "rules/lord_registry.h"

#include "files/text_file.h"

namespace {

// How far from its end a file's Ctrl-Z is looked for when appending.
constexpr std::size_t kAppendWindow = 128;

}  // namespace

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
  const std::size_t start = bytes.size() > kAppendWindow ? bytes.size() - kAppendWindow : 0;
  const std::size_t mark = bytes.find(static_cast<char>(END_OF_TEXT), start);
  std::string out(bytes.substr(0, mark));
  out.append(text);
  return out;
}
