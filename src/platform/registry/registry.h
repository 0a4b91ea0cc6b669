// Registry: keys, subkeys and values under two predefined roots.
// HKEY_CURRENT_USER persists per user in a text file; HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Services\Disk\Enum" reflects the drive table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/win_types.h"

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, DWORD desiredAccess, HKEY* result);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     DWORD desiredAccess, LPVOID securityAttributes, HKEY* result,
                     DWORD* disposition);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize);
LONG RegCloseKey(HKEY key);

// How the registry behaves:
//
// - HKEY_CURRENT_USER is the current user's file (see user_registry.h for
//   where it lives and how it is saved). Changes are saved when a key of
//   HKEY_CURRENT_USER is closed with RegCloseKey and unsaved changes exist
//   (the usual create, set values, close sequence saves once), and at the
//   latest when the process exits normally. A file that another process
//   replaced is read again whenever a key is opened or created.
// - HKEY_LOCAL_MACHINE holds only "SYSTEM\CurrentControlSet\Services\Disk\Enum"
//   (and the keys on its path), and is read-only. The enumeration key has
//   "Count" (REG_DWORD) and the values "0", "1", ... (REG_SZ): the
//   enumeration texts of the drives present in drive-number order, so value
//   "0" names the drive with the lowest number, whichever number that is. It
//   is taken from the drive table when the key is opened.
// - Key and value names compare without regard to ASCII case. Values of any
//   type are kept; REG_SZ data always ends in its terminator (one is added
//   when the caller's data has none) and its size counts the terminator.
// - RegQueryValueExA with null data gives the size; with a buffer that is too
//   small it gives ERROR_MORE_DATA and the size needed, leaving the buffer
//   untouched. Missing keys and values give ERROR_FILE_NOT_FOUND; a key
//   opened without KEY_QUERY_VALUE (or KEY_SET_VALUE, KEY_CREATE_SUB_KEY for
//   the writes) gives ERROR_ACCESS_DENIED; a closed or made-up key handle
//   gives ERROR_INVALID_HANDLE.
// - Thread-safe: one mutex guards the store and the key handles.

namespace tavrin::platform {

// Test setup of the disk enumeration key, in place of what the drive table
// gives. With entries, the key holds "Count" = entries.size() and the values
// "0", "1", ... with the entries (e.g. two camera texts while only one camera
// is attached, a text with "DS" in it, a maker in lower case); std::nullopt
// returns to the drive table.
void overrideDiskEnumeration(std::optional<std::vector<std::string>> entries);

// Fuller control of the same key: whether it exists at all, a "Count" that
// differs from the number of entries or is missing (std::nullopt), and
// entries whose value is missing (std::nullopt).
struct DiskEnumerationKey {
    bool exists = true;
    std::optional<DWORD> count;
    std::vector<std::optional<std::string>> entries;
};
void overrideDiskEnumerationKey(std::optional<DiskEnumerationKey> key);

// The file that holds HKEY_CURRENT_USER now.
std::string userRegistryPath();

// Saves the unsaved changes of HKEY_CURRENT_USER now; true when there were
// none or they are on disk.
bool flushUserRegistry();

// Tries to save the unsaved changes, then forgets HKEY_CURRENT_USER (and any
// change that could not be saved): the next use
// reads the file that TAVRIN_REGISTRY (or the default place) names then. Key
// handles that are open stay valid and refer to the same paths.
void reloadUserRegistry();

}  // namespace tavrin::platform
