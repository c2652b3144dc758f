// SPDX-License-Identifier: MIT
// The IGM's entries among the bytes of LORD's 3RDPARTY.DAT, and the edits
// that install or take them out. An entry of this IGM is a pair of lines
// made of the parts lord_files.h builds it from: a program whose name ends
// in ORVEK.EXE (any letter case, after a '/', a '\' or at the line's
// start), then " * " and a directory; then the IGM's name line. Each line
// ends with CR LF or with LF. Nothing else is ever taken for one, so no
// line another program wrote is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_edit.h"
#include "rules/lord_files.h"
#include "text/byte_edits.h"

struct ModuleEntry {
  std::size_t start = 0;  // its first byte
  std::size_t end = 0;    // one past its second line's end
  // It names the directories of the entry now written (whatever its line
  // ends and the letter case of ORVEK.EXE), so it is this installation's.
  bool current = false;
  // It stands after a Ctrl-Z, where LORD stops reading: LORD never sees it.
  bool hidden = false;
};

struct RegistryScan {
  std::vector<ModuleEntry> entries;               // in file order, apart
  std::size_t end_mark = std::string_view::npos;  // the first Ctrl-Z, where LORD stops
  std::size_t current = 0;  // entries naming the current directories, before it
  std::size_t stale = 0;    // entries naming other directories, before it
  std::size_t hidden = 0;   // entries after it
};

// Every entry of this IGM in `bytes`; `entry` is the entry now written
// (both lines, see lord_entry), which tells the current ones.
RegistryScan scan_registry(std::string_view bytes, std::string_view entry);

// True when scan_registry takes the entry of `s` (lord_entry) for this
// IGM's current entry. One it does not (a module directory that ends
// without its separator makes "xORVEK.EXE") could never be found again:
// each install would append it anew, and uninstall leave it.
bool entry_recognised(const Settings& s);

// The first line of `entry`, without its end.
std::string_view first_line(std::string_view entry);

// Every entry of this IGM taken out, every other byte kept.
ByteEdits removal_edits(const RegistryScan& scan);

// What an install does to 3RDPARTY.DAT.
enum class EntryAction {
  Present,     // a current entry is there: kept as it stands
  Added,       // none was there: appended, with the announcement
  Replaced,    // one naming other directories became the current one, in place
  AddedAgain,  // appended all the same (--again), as the menu does
  Refused,     // appended, it would stand after a Ctrl-Z LORD stops at
};

struct InstallPlan {
  EntryAction action = EntryAction::Present;
  // What it does to 3RDPARTY.DAT (files/file_edit.h): the entry appended,
  // or the file rewritten in place, planned as edits of the bytes; none:
  // nothing to write.
  std::optional<FileEdit> edit;
  bool announce = false;      // the announcement goes to LOGNOW.TXT
  std::size_t removed = 0;    // entries naming other directories taken out
  std::string replaced_line;  // the first line of the entry replaced

  // The edit as edits of the bytes it was planned on; empty: none.
  ByteEdits edits() const { return edit ? edits_from(*edit, 0) : ByteEdits{}; }
};

// The install of `entry` into `bytes`. A current entry is left as it
// stands (entries naming other directories beside it are taken out); else
// the first entry naming other directories is replaced by it in place and
// the further ones taken out; else it is appended, on a line of its own.
// With `again` it is appended whatever is there. The plan is the one a
// second install leaves as it is: taking entries out can bring a program
// line and a name line together into a new pair, which goes the same way.
InstallPlan plan_install(std::string_view bytes, std::string_view entry, bool again);
