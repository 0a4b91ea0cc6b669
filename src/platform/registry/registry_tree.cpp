/*
 * Holds one registry root in memory as a tree of RegKey nodes. Each node owns its subkeys through
 * unique_ptr and keeps its values in a vector, and both are searched linearly by case-insensitive
 * name. Paths come in as the parts that splitKeyPath gives: find walks them read-only, while make
 * creates every part that is missing. The const lookups call the non-const search, which changes
 * nothing.
 */
#include "platform/registry/registry_tree.h"

#include <algorithm>

namespace tavrin::platform {

namespace {

// Only ASCII A-Z are folded, so other bytes, including those above 0x7F, compare exactly.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The unsigned cast is needed because bytes above 0x7F are negative where char is signed, and
// would otherwise count as control characters.
bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

// Comparing lengths first keeps std::equal from reading past b, so "Software" matches "SOFTWARE"
// but not "Soft".
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

RegKey::RegKey(const RegKey& other) : name_(other.name_), values_(other.values_) {
    subkeys_.reserve(other.subkeys_.size());
    for (const auto& sub : other.subkeys_) {
        subkeys_.push_back(std::make_unique<RegKey>(*sub));
    }
}

// The whole of other is copied before anything is moved into this, so assigning a key from one of
// its own subkeys works: the source is not destroyed while it is still being read.
RegKey& RegKey::operator=(const RegKey& other) {
    if (this != &other) {
        RegKey copy(other);
        name_ = std::move(copy.name_);
        subkeys_ = std::move(copy.subkeys_);
        values_ = std::move(copy.values_);
    }
    return *this;
}

RegKey* RegKey::findSubkey(std::string_view name) {
    for (auto& sub : subkeys_) {
        if (sameName(sub->name_, name)) {
            return sub.get();
        }
    }
    return nullptr;
}

const RegKey* RegKey::findSubkey(std::string_view name) const {
    return const_cast<RegKey*>(this)->findSubkey(name);
}

RegKey& RegKey::subkey(std::string_view name, bool* created) {
    if (RegKey* existing = findSubkey(name)) {
        if (created != nullptr) {
            *created = false;
        }
        return *existing;
    }
    subkeys_.push_back(std::make_unique<RegKey>(std::string(name)));
    if (created != nullptr) {
        *created = true;
    }
    return *subkeys_.back();
}

bool RegKey::removeSubkey(std::string_view name) {
    auto it = std::find_if(subkeys_.begin(), subkeys_.end(),
                           [&](const auto& sub) { return sameName(sub->name_, name); });
    if (it == subkeys_.end()) {
        return false;
    }
    subkeys_.erase(it);
    return true;
}

RegKey* RegKey::find(const std::vector<std::string>& path) {
    RegKey* key = this;
    for (const auto& part : path) {
        key = key->findSubkey(part);
        if (key == nullptr) {
            return nullptr;
        }
    }
    return key;
}

const RegKey* RegKey::find(const std::vector<std::string>& path) const {
    return const_cast<RegKey*>(this)->find(path);
}

// Created reflects only the last part. For {A, B} with A missing, B is new too, so created is
// true. An empty path returns this key with created false.
RegKey& RegKey::make(const std::vector<std::string>& path, bool* created) {
    RegKey* key = this;
    bool last = false;
    for (const auto& part : path) {
        key = &key->subkey(part, &last);
    }
    if (created != nullptr) {
        *created = last;
    }
    return *key;
}

const RegValue* RegKey::findValue(std::string_view name) const {
    for (const auto& value : values_) {
        if (sameName(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

// A value of the same name in any case is updated in place: it keeps its first spelling and its
// position, and only its type and data change.
void RegKey::setValue(RegValue value) {
    for (auto& existing : values_) {
        if (sameName(existing.name, value.name)) {
            existing.type = value.type;
            existing.data = std::move(value.data);
            return;
        }
    }
    values_.push_back(std::move(value));
}

bool RegKey::removeValue(std::string_view name) {
    auto it = std::find_if(values_.begin(), values_.end(),
                           [&](const RegValue& v) { return sameName(v.name, name); });
    if (it == values_.end()) {
        return false;
    }
    values_.erase(it);
    return true;
}

// A null or empty text, or a lone backslash, gives no parts. "A\B\" gives {A, B}, while "\A" and
// "A\\B" give nothing because they contain an empty part.
std::optional<std::vector<std::string>> splitKeyPath(const char* text) {
    std::vector<std::string> parts;
    if (text == nullptr) {
        return parts;
    }
    std::string_view rest(text);
    if (!rest.empty() && rest.back() == '\\') {
        rest.remove_suffix(1);
    }
    if (rest.empty()) {
        return parts;
    }
    size_t start = 0;
    while (true) {
        const size_t slash = rest.find('\\', start);
        const std::string_view part = rest.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part.size() > kMaxKeyNameLength || hasControlCharacter(part)) {
            return std::nullopt;
        }
        parts.emplace_back(part);
        if (slash == std::string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

// The empty name passes, as it names the key's default value.
bool validValueName(std::string_view name) {
    return name.size() <= kMaxValueNameLength && !hasControlCharacter(name);
}

}  // namespace tavrin::platform
