// The text form in which a registry root is kept on disk, readable and
// editable by a person:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Korvel\Tavrin730QV3Sdk]
//   "Size"=dword:00000000
//   "Name"="text, with \"quotes\" and \\ backslashes escaped"
//   "Blob"=hex:01,02,03
//   "Other"=hex(7):41,00,00
//   @="the key's default value"
//
// Long hex lists continue on the next line after a trailing backslash; lines
// starting with ';' are comments; "[-key]" and "name"=- delete. Files saved
// as UTF-16 with a byte-order mark are read as well.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry_tree.h"

namespace tavrin::platform {

// The keys below rootName ("HKEY_CURRENT_USER") that text describes, or
// nothing when any line of it is malformed or names another root: a damaged
// file is never taken in part.
std::optional<RegKey> parseRegText(std::string_view text, std::string_view rootName);

// The text form of every key below root, depth first, values in order.
std::string formatRegText(const RegKey& root, std::string_view rootName);

}  // namespace tavrin::platform
