// The keys and values of one registry root held in memory. Key and value
// names compare without regard to ASCII case and keep the case they were
// first given; keys and values keep the order in which they were made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/win_types.h"

namespace tavrin::platform {

struct RegValue {
    std::string name;  // "" is the key's default value
    DWORD type = 0;
    std::vector<uint8_t> data;
};

class RegKey {
  public:
    explicit RegKey(std::string name = {}) : name_(std::move(name)) {}
    RegKey(const RegKey& other);
    RegKey& operator=(const RegKey& other);

    const std::string& name() const { return name_; }

    RegKey* findSubkey(std::string_view name);
    const RegKey* findSubkey(std::string_view name) const;
    // The subkey, made when missing (created tells which).
    RegKey& subkey(std::string_view name, bool* created = nullptr);
    bool removeSubkey(std::string_view name);

    // The key at path below this one; nullptr when a part is missing.
    RegKey* find(const std::vector<std::string>& path);
    const RegKey* find(const std::vector<std::string>& path) const;
    // The key at path, made with every missing part (created: the last part
    // was missing).
    RegKey& make(const std::vector<std::string>& path, bool* created = nullptr);

    const RegValue* findValue(std::string_view name) const;
    void setValue(RegValue value);
    bool removeValue(std::string_view name);

    const std::vector<std::unique_ptr<RegKey>>& subkeys() const { return subkeys_; }
    const std::vector<RegValue>& values() const { return values_; }

  private:
    std::string name_;
    std::vector<std::unique_ptr<RegKey>> subkeys_;
    std::vector<RegValue> values_;
};

bool sameName(std::string_view a, std::string_view b);

// Longest key name part and value name, as on the original platform.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

// Splits "Software\Korvel\Key" into its parts. An empty or null text is the
// key itself (no parts); a trailing backslash is allowed. Returns nothing for
// a leading backslash, an empty part, a part longer than kMaxKeyNameLength or
// one with a control character.
std::optional<std::vector<std::string>> splitKeyPath(const char* text);

// A value name is valid when it has no control character and is not longer
// than kMaxValueNameLength.
bool validValueName(std::string_view name);

}  // namespace tavrin::platform
