// SPDX-License-Identifier: MIT
// A DOSBox configuration of any bytes, and a DOS path of any bytes (the
// input's part after its first NUL) resolved through the drives it
// mounts: each mount is one letter A-Z, mounted once, at an absolute
// path; a path on a mapped drive lies beneath it, its names neither empty
// nor "." nor "..", nor holding a separator; on a drive the map lacks it
// is Unmapped, never the host's root.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/dosbox_mounts.h"
#include "files/drive_map.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view conf = input.substr(0, nul);
  const std::string_view path = nul == std::string_view::npos ? "" : input.substr(nul + 1);

  DriveMap map;
  for (const DosboxMount& m : dosbox_mounts(conf, "/conf")) {
    if (m.letter < 'A' || m.letter > 'Z') broken("a mount of no drive letter");
    if (map.find(m.letter) != nullptr) broken("a letter mounted twice");
    if (m.path.empty() || m.path.front() != '/') broken("a mount at a relative path");
    if (m.line < 1) broken("a mount on no line");
    map.put(m.letter, m.path);
  }
  if (map.empty()) map.put('C', "/srv/bbs");

  for (const std::optional<char> current : {std::optional<char>{}, std::optional<char>{'C'}}) {
    const DosPlace place = resolve_dos_place(path, map, current);
    const std::optional<char> letter = dos_drive_letter(path);
    if (letter && map.find(*letter) == nullptr && place.from != DosPlace::From::Unmapped) {
      broken("a drive not mapped was found");
    }
    if (place.from == DosPlace::From::Drive) {
      const Drive* d = map.find(place.drive);
      if (d == nullptr || d->dir != place.dir) broken("beneath a drive the map lacks");
      for (const std::string& name : place.parts) {
        if (name.empty() || name == "." || name == "..") broken("a name that leaves its place");
        if (name.find_first_of("/\\") != std::string::npos) broken("a name holding a separator");
      }
    }
  }
  return 0;
}
