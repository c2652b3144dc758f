// SPDX-License-Identifier: MIT
// 3RDPARTY.DAT of any bytes, with the entry rules: uninstall takes out
// entries only and keeps every other byte; install
// then uninstall gives the bytes back (where they held no entry of this IGM,
// no Ctrl-Z the install overwrites, and a last line with its end); and a
// second install changes nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "files/end_mark.h"
#include "fuzz_support.h"
#include "rules/lord_registry.h"

namespace {

const std::string kEntry = "/igm/ORVEK.EXE * /lord/\r\n`%Qu`7or`8ix O`7rv`%ek\r\n";

bool names_the_program(std::string_view line) {
  std::string upper(line);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper.find("ORVEK.EXE * ") != std::string::npos;
}

// What was taken out is an entry's shape: two lines, the program's and the
// IGM's name line, which may end with the text (at a Ctrl-Z or the file's
// end).
void check_taken_out(std::string_view part, std::string_view rest) {
  const std::size_t first = part.find('\n');
  if (first == std::string_view::npos) broken("took out a part line");
  const bool ended = part.back() == '\n';
  if (!ended && !rest.empty() && rest[0] != '\x1a') broken("took out part of a line");
  const std::size_t second = part.find('\n', first + 1);
  if (second != (ended ? part.size() - 1 : std::string_view::npos)) broken("took out more lines");
  std::string_view name = part.substr(first + 1);
  if (ended) name.remove_suffix(1);
  if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
  if (name != MODULE_NAME_LINE) broken("took out a pair without the IGM's name line");
  if (!names_the_program(part.substr(0, first))) broken("took out a line not naming ORVEK.EXE");
  if (part.find('\x1a') != std::string_view::npos) broken("took out a Ctrl-Z");
}

std::string uninstalled(const std::string& bytes) {
  const ByteEdits edits = removal_edits(scan_registry(bytes, kEntry));
  for (const ByteEdit& e : edits) {
    check_taken_out(std::string_view(bytes).substr(e.from, e.to - e.from),
                    std::string_view(bytes).substr(e.to));
  }
  // (What is left may hold a new pair: a program line whose name line was
  // another's, now beside an orphaned name line. It was no entry before,
  // so it stays.)
  return apply_edits(bytes, edits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const RegistryScan scan = scan_registry(bytes, kEntry);
  const std::string without = uninstalled(bytes);

  const InstallPlan plan = plan_install(bytes, kEntry, false);
  if (plan.action == EntryAction::Refused) return 0;
  const std::string installed = apply_edits(bytes, plan.edits());
  const RegistryScan after = scan_registry(installed, kEntry);
  if (after.current == 0 || after.stale != 0)
    broken("install left no current entry, or a stale one");
  if (!plan_install(installed, kEntry, false).edits().empty()) broken("a second install changed");

  const bool window_mark =
      bytes.find('\x1a', append_window_start(bytes.size())) != std::string::npos;
  const bool last_line_open = !bytes.empty() && bytes.back() != '\n';
  if (scan.entries.empty() && !window_mark && !last_line_open && uninstalled(installed) != bytes) {
    broken("install then uninstall did not give the bytes back");
  }
  return 0;
}
