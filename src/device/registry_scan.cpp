#include "device/registry_scan.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/registry/registry.h"

namespace tavrin::device {

namespace {

constexpr char kDiskEnumKey[] = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
constexpr DWORD kDescriptionBufferSize = 256;
// Bound on the entries examined, so that a corrupt count cannot keep the
// scan going for billions of lookups.
constexpr DWORD kMaxEntries = 4096;

// Closes the key when the scan leaves, whichever way.
class OpenKey {
  public:
    explicit OpenKey(HKEY key) : key_(key) {}
    ~OpenKey() { RegCloseKey(key_); }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

  private:
    HKEY key_;
};

bool readCount(HKEY key, DWORD& count) {
    DWORD size = sizeof(count);
    return RegQueryValueExA(key, "Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count),
                            &size) == ERROR_SUCCESS;
}

// The text of entry index, bounded by the returned length as well as by
// its terminator; false when the value cannot be read.
bool readDescription(HKEY key, DWORD index, std::string& text) {
    char name[16];
    std::snprintf(name, sizeof(name), "%u", static_cast<unsigned>(index));
    BYTE data[kDescriptionBufferSize] = {};
    DWORD size = kDescriptionBufferSize;
    if (RegQueryValueExA(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) {
        return false;
    }
    const size_t bounded = size < kDescriptionBufferSize ? size : kDescriptionBufferSize;
    const char* chars = reinterpret_cast<const char*>(data);
    text.assign(chars, strnlen(chars, bounded));
    return true;
}

}  // namespace

bool describesCamera(std::string_view description, std::string_view model) {
    auto holds = [description](std::string_view word) {
        return description.find(word) != std::string_view::npos;
    };
    return holds("KORVEL") && holds("USB3.0") && holds(model) && !holds("DS");
}

int32_t countCamerasInRegistry(std::string_view model) {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDiskEnumKey, 0, KEY_READ, &raw) != ERROR_SUCCESS) {
        return 0;
    }
    OpenKey key(raw);
    DWORD count = 0;
    if (!readCount(key.get(), count)) {
        return 0;
    }
    int32_t cameras = 0;
    std::string text;
    for (DWORD index = 0; index < count && index < kMaxEntries; ++index) {
        if (readDescription(key.get(), index, text) && describesCamera(text, model)) {
            ++cameras;
        }
    }
    return cameras;
}

}  // namespace tavrin::device
