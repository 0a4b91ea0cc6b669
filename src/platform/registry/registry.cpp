/*
 * Implements the Reg*A calls over two trees. HKEY_CURRENT_USER is a UserRegistry created on first
 * use from its default path. HKEY_LOCAL_MACHINE is a read-only tree built anew from the drive
 * table, or from a set override, each time a key under it is opened. All shared state is one
 * Registry object that is never destroyed, reached through registry() and changed only under its
 * mutex. Opening a key records its root, path and access under a new handle number. Queries and
 * sets resolve the handle to that record and look the path up again. Closing a user key, or
 * process exit, saves pending user changes.
 */
#include "platform/registry/registry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/registry/registry_tree.h"
#include "platform/registry/user_registry.h"
#include "platform/storage/drive_table.h"

namespace {

using tavrin::platform::DiskEnumerationKey;
using tavrin::platform::RegKey;
using tavrin::platform::RegValue;
using tavrin::platform::UserRegistry;

// These must equal the values of HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, since handles are
// compared to them as numbers.
constexpr uintptr_t kUserRoot = 0x80000001u;
constexpr uintptr_t kMachineRoot = 0x80000002u;
constexpr uintptr_t kFirstKeyHandle = 0x1000;
// RegSetValueExA refuses data longer than this: 1 MiB.
constexpr DWORD kLargestValue = 1u << 20;

const std::vector<std::string>& diskEnumerationPath() {
    static const std::vector<std::string> path = {"SYSTEM", "CurrentControlSet", "Services", "Disk",
                                                  "Enum"};
    return path;
}

enum class Root { User, Machine };

// A path is kept rather than a pointer into the tree, so each use finds the key again. A user key
// removed after the open gives ERROR_FILE_NOT_FOUND.
struct OpenKey {
    Root root = Root::User;
    std::vector<std::string> path;  // below the root
    DWORD access = 0;
    // The shared pointer keeps the snapshot alive for as long as the handle is open, even after
    // the drive table or override changes.
    std::shared_ptr<const RegKey> machine;  // what HKEY_LOCAL_MACHINE held at the open
};

struct Registry {
    std::mutex mutex;
    // Created by userRoot on first need. reloadUserRegistry resets it so that the next use reads
    // the file again.
    std::unique_ptr<UserRegistry> user;
    std::unordered_map<uintptr_t, OpenKey> keys;
    uintptr_t lastHandle = kFirstKeyHandle;
    std::optional<DiskEnumerationKey> diskOverride;

    UserRegistry& userRoot() {
        if (!user) {
            user = std::make_unique<UserRegistry>(tavrin::platform::defaultUserRegistryPath());
        }
        return *user;
    }

    // Handles go up by 4 from 0x1004 and skip the range that holds the two roots. For example,
    // 0x80000000 + 4 lands in that range and becomes 0x8000000A, so an open key never shares a
    // number with a root.
    HKEY insert(OpenKey key) {
        lastHandle += 4;
        if (lastHandle >= kUserRoot && lastHandle <= kMachineRoot + 4) {
            lastHandle = kMachineRoot + 8;
        }
        keys.emplace(lastHandle, std::move(key));
        return reinterpret_cast<HKEY>(lastHandle);
    }
};

void saveAtExit();

// Never destroyed, so that keys closed from other static destructors stay
// safe; unsaved changes are saved by an exit handler instead.
Registry& registry() {
    // The lambda runs once, on the first call, so the exit handler is registered exactly once.
    static Registry* const instance = [] {
        auto* r = new Registry;
        std::atexit(saveAtExit);
        return r;
    }();
    return *instance;
}

// Runs at exit only if the user tree was ever loaded. The result of save is not looked at.
void saveAtExit() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.user) {
        r.user->save();
    }
}

// Little-endian, the layout the text form's dword reader and writer use. For example, 3 gives 03
// 00 00 00.
std::vector<uint8_t> dwordBytes(DWORD value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// HKEY_LOCAL_MACHINE as it is now: the disk enumeration key and its path.
std::shared_ptr<const RegKey> machineKeys(const std::optional<DiskEnumerationKey>& override) {
    DiskEnumerationKey disks;
    if (override) {
        disks = *override;
    } else {
        const auto names = tavrin::platform::driveEnumerationNames();
        disks.count = static_cast<DWORD>(names.size());
        disks.entries.assign(names.begin(), names.end());
    }
    auto root = std::make_shared<RegKey>();
    const auto& path = diskEnumerationPath();
    if (!disks.exists) {
        root->make(std::vector<std::string>(path.begin(), path.end() - 1));
        return root;
    }
    RegKey& key = root->make(path);
    if (disks.count) {
        key.setValue(RegValue{"Count", REG_DWORD, dwordBytes(*disks.count)});
    }
    for (size_t i = 0; i < disks.entries.size(); ++i) {
        if (const auto& text = disks.entries[i]) {
            std::vector<uint8_t> data(text->begin(), text->end());
            data.push_back(0);
            key.setValue(RegValue{std::to_string(i), REG_SZ, std::move(data)});
        }
    }
    return root;
}

// The key that handle stands for (a predefined root or an open key).
bool resolve(Registry& r, HKEY handle, OpenKey& key) {
    const auto id = reinterpret_cast<uintptr_t>(handle);
    if (id == kUserRoot) {
        key = OpenKey{Root::User, {}, KEY_ALL_ACCESS, nullptr};
        return true;
    }
    if (id == kMachineRoot) {
        key = OpenKey{Root::Machine, {}, KEY_READ, nullptr};
        return true;
    }
    auto it = r.keys.find(id);
    if (it == r.keys.end()) {
        return false;
    }
    key = it->second;
    return true;
}

std::vector<std::string> joined(const std::vector<std::string>& base,
                                const std::vector<std::string>& more) {
    std::vector<std::string> path = base;
    path.insert(path.end(), more.begin(), more.end());
    return path;
}

}  // namespace

namespace {

// Opens subKey under key into *result. With `create` a missing user key is
// made, if the parent was opened to create subkeys, and *created says so;
// the machine's keys are read-only, so a missing one is then refused.
LONG openOrCreateKey(HKEY key, LPCSTR subKey, DWORD desiredAccess, bool create, HKEY* result,
                     bool* created) {
    *result = nullptr;
    const auto parts = tavrin::platform::splitKeyPath(subKey);
    if (!parts) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        OpenKey base;
        if (!resolve(r, key, base)) {
            return ERROR_INVALID_HANDLE;
        }
        OpenKey opened{base.root, joined(base.path, *parts), desiredAccess, nullptr};
        if (base.root == Root::User) {
            UserRegistry& user = r.userRoot();
            user.refresh();
            if (user.root().find(opened.path) == nullptr) {
                if (!create) {
                    return ERROR_FILE_NOT_FOUND;
                }
                if ((base.access & KEY_CREATE_SUB_KEY) == 0) {
                    return ERROR_ACCESS_DENIED;
                }
                *created = user.createKey(opened.path);
            }
        } else {
            // The machine tree is built at open time, so later drive or override changes are not
            // seen through this handle.
            opened.machine = machineKeys(r.diskOverride);
            if (opened.machine->find(opened.path) == nullptr) {
                return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
            }
        }
        *result = r.insert(std::move(opened));
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_INVALID_PARAMETER;
    }
}

}  // namespace

// options is not used. The key gets exactly the access it asks for.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, DWORD desiredAccess, HKEY* result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    bool created = false;
    return openOrCreateKey(key, subKey, desiredAccess, false, result, &created);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*keyClass*/,
                     DWORD /*options*/, DWORD desiredAccess, LPVOID /*securityAttributes*/,
                     HKEY* result, DWORD* disposition) {
    // subKey must be given here, and disposition is written only on success.
    if (result == nullptr || subKey == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    bool created = false;
    const LONG status = openOrCreateKey(key, subKey, desiredAccess, true, result, &created);
    if (status == ERROR_SUCCESS && disposition != nullptr) {
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    return status;
}

// With data null the call only reports the type and size. A buffer smaller than the value gets
// ERROR_MORE_DATA and the needed size, with no bytes copied. For example, a 6-byte value with
// *dataSize 4 returns ERROR_MORE_DATA and sets *dataSize to 6.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        OpenKey opened;
        if (!resolve(r, key, opened)) {
            return ERROR_INVALID_HANDLE;
        }
        if ((opened.access & KEY_QUERY_VALUE) == 0) {
            return ERROR_ACCESS_DENIED;
        }
        const RegKey* found = nullptr;
        if (opened.root == Root::User) {
            found = r.userRoot().root().find(opened.path);
        } else if (opened.machine) {
            found = opened.machine->find(opened.path);
        }
        const RegValue* value =
            found != nullptr ? found->findValue(valueName != nullptr ? valueName : "") : nullptr;
        if (value == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        const auto needed = static_cast<DWORD>(value->data.size());
        if (type != nullptr) {
            *type = value->type;
        }
        if (data == nullptr) {
            if (dataSize != nullptr) {
                *dataSize = needed;
            }
            return ERROR_SUCCESS;
        }
        if (*dataSize < needed) {
            *dataSize = needed;
            return ERROR_MORE_DATA;
        }
        if (needed != 0) {
            std::memcpy(data, value->data.data(), needed);
        }
        *dataSize = needed;
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_INVALID_PARAMETER;
    }
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize) {
    // A null name means the value with the empty name, which the text form writes as '@'.
    const char* name = valueName != nullptr ? valueName : "";
    if (reserved != 0 || (data == nullptr && dataSize != 0) || dataSize > kLargestValue ||
        !tavrin::platform::validValueName(name)) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        RegValue value{name, type, std::vector<uint8_t>(data, data + dataSize)};
        // Text without its terminating zero gets one, so the bytes "ab" of size 2 are stored as
        // "ab\0". This matches the text form, which writes only zero-ended strings as quoted text.
        if (type == REG_SZ && (value.data.empty() || value.data.back() != 0)) {
            value.data.push_back(0);
        }
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        OpenKey opened;
        if (!resolve(r, key, opened)) {
            return ERROR_INVALID_HANDLE;
        }
        // Every key under HKEY_LOCAL_MACHINE is refused here, whatever access it was opened with.
        if (opened.root == Root::Machine || (opened.access & KEY_SET_VALUE) == 0) {
            return ERROR_ACCESS_DENIED;
        }
        r.userRoot().setValue(opened.path, std::move(value));
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_INVALID_PARAMETER;
    }
}

LONG RegCloseKey(HKEY key) {
    const auto id = reinterpret_cast<uintptr_t>(key);
    // The roots are never in the table, so closing them needs no lookup and cannot fail.
    if (id == kUserRoot || id == kMachineRoot) {
        return ERROR_SUCCESS;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.keys.find(id);
    if (it == r.keys.end()) {
        return ERROR_INVALID_HANDLE;
    }
    const bool user = it->second.root == Root::User;
    r.keys.erase(it);
    // A failed save keeps the changes; the next close or the exit tries again.
    if (user && r.user && r.user->hasUnsavedChanges()) {
        r.user->save();
    }
    return ERROR_SUCCESS;
}

namespace tavrin::platform {

// Count is set to the number of entries, and every entry is present. Passing nothing restores the
// drive table.
void overrideDiskEnumeration(std::optional<std::vector<std::string>> entries) {
    if (!entries) {
        overrideDiskEnumerationKey(std::nullopt);
        return;
    }
    DiskEnumerationKey key;
    key.count = static_cast<DWORD>(entries->size());
    key.entries.assign(entries->begin(), entries->end());
    overrideDiskEnumerationKey(std::move(key));
}

// Only keys opened afterwards see the change, since open keys keep their snapshot.
void overrideDiskEnumerationKey(std::optional<DiskEnumerationKey> key) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.diskOverride = std::move(key);
}

// Creates the user registry if it does not exist yet.
std::string userRegistryPath() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.userRoot().path();
}

// True when the user tree was never loaded, since there is then nothing to save.
bool flushUserRegistry() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return !r.user || r.user->save();
}

// Saves, then drops the tree, so the next use reads it again from the default path.
void reloadUserRegistry() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.user) {
        r.user->save();
        r.user.reset();
    }
}

}  // namespace tavrin::platform
