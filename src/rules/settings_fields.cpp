// SPDX-License-Identifier: MIT
#include "rules/settings_fields.h"

#include "files/file_exists.h"
#include "text/ascii_case.h"

std::string field_value(const SettingsField& field, std::string_view typed) {
  // The result owns its bytes, so it may outlive the buffer `typed` views.
  return field.upper_cased ? upper_case(typed) : std::string(typed);
}

bool directory_passes(const DirectoryProbe& probe, std::string_view dir, UnsafeProbe unsafe) {
  return file_exists(std::string(dir) + probe.file, unsafe);
}

std::string not_found_in(std::string_view what, std::string_view dir) {
  return std::string(what) + " not found in " + std::string(dir);
}
