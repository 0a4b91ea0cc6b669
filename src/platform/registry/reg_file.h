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

// What a text form holds: the keys below rootName ("HKEY_CURRENT_USER"),
// and whether any part of the text was damaged. A damaged line (malformed,
// cut short at the end of the text, with stray control bytes, or naming
// another root) is left out and the rest is kept; the values after a damaged
// key line are left out too, since their key is not known.
struct RegText {
    RegKey keys;
    bool damaged = false;
};
RegText readRegText(std::string_view text, std::string_view rootName);

// The keys, or nothing when any part of the text is damaged.
std::optional<RegKey> parseRegText(std::string_view text, std::string_view rootName);

// The text form of every key below root, depth first, values in order.
std::string formatRegText(const RegKey& root, std::string_view rootName);

}  // namespace tavrin::platform
