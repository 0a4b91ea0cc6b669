/*
 * Persists the camera settings under one key of the current user's registry hive. Each image group
 * has its own subkey ("Gain", "Filter", "Gray"), and each size entry has one subkey from "Size_00"
 * upward. Every group is described by a table of value names and member pointers, which readFields
 * and writeFields walk, so a table's order is the order of registry access. Each public operation
 * builds its own Key objects, opening keys for reads and creating them for writes, and their
 * destructors close every handle when it returns. A read skips any value that is absent or is not
 * a 4-byte DWORD, leaving that field as it was.
 */
#include "settings/settings_store.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "platform/registry/registry.h"

namespace tavrin::settings {

namespace {

constexpr const char* kSettingsKey = "Software\\Korvel\\Tavrin730QV3Sdk";

// An open registry key, closed when it goes out of scope.
class Key {
  public:
    Key() = default;
    // A Key that never opened still holds nullptr and closes nothing.
    ~Key() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    // Copying is refused because two copies would both close the same handle.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Opens with read access only and fails when the key is missing. create below makes a missing
    // key and asks for full access so that values can be written.
    bool open(HKEY parent, const std::string& path) {
        return RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key_) == ERROR_SUCCESS;
    }
    bool create(HKEY parent, const std::string& path) {
        char noClass[] = "";
        return RegCreateKeyExA(parent, path.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &key_, nullptr) == ERROR_SUCCESS;
    }
    bool openSettings() { return open(HKEY_CURRENT_USER, kSettingsKey); }
    bool createSettings() { return create(HKEY_CURRENT_USER, kSettingsKey); }

    // Reads a 4-byte integer; leaves value unchanged when it cannot.
    bool read(const char* name, int32_t& value) const {
        int32_t data = 0;
        DWORD type = REG_NONE;
        DWORD size = sizeof data;
        // Both the type and the size must match: a value of another type, or a REG_DWORD of other
        // than 4 bytes, counts as missing. The read goes into the local data, so value is only
        // assigned after every check passes.
        if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof data) {
            return false;
        }
        value = data;
        return true;
    }
    // The status of the write is dropped, so the save functions report only whether their keys
    // could be created.
    void write(const char* name, int32_t value) const {
        RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
    }
    HKEY handle() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// Zero-padded to two digits: index 7 gives "Size_07". Every caller here passes an index in 0..99.
std::string sizeEntryName(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "Size_%02d", index);
    return name;
}

// Value names and fields of each group, in the order they are read and
// written.
template <typename Group>
struct Field {
    const char* name;
    int32_t Group::*member;
};

constexpr Field<SizeEntry> kSizeFields[] = {
    {"TH", &SizeEntry::totalWidth}, {"TV", &SizeEntry::totalHeight}, {"EH", &SizeEntry::width},
    {"EV", &SizeEntry::height},     {"EHS", &SizeEntry::startX},     {"EVS", &SizeEntry::startY},
    {"Buf", &SizeEntry::buffers}};

constexpr Field<FormatModes> kModeFields[] = {{"Color", &FormatModes::colorIndex},
                                              {"SubSample", &FormatModes::subSample},
                                              {"WaitTime", &FormatModes::waitTime},
                                              {"Clock", &FormatModes::clock}};

constexpr Field<AnalogGroup> kAnalogFields[] = {
    {"Global", &AnalogGroup::globalGain},   {"ColorG1", &AnalogGroup::colorGainG1},
    {"ColorR", &AnalogGroup::colorGainR},   {"ColorB", &AnalogGroup::colorGainB},
    {"ColorG2", &AnalogGroup::colorGainG2}, {"Exposure", &AnalogGroup::exposure},
    {"V_Mirror", &AnalogGroup::mirrorV},    {"H_Mirror", &AnalogGroup::mirrorH},
    {"AutoIris", &AnalogGroup::autoIris}};
// loadAnalog relies on the first five kAnalogFields entries being Global and the four colour
// gains, so this count must follow that table's order.
constexpr int kAnalogGainCount = 5;  // the first five fields share one running value

constexpr Field<FilterGroup> kFilterFields[] = {{"Brightness", &FilterGroup::brightness},
                                                {"Contrast", &FilterGroup::contrast},
                                                {"Hue", &FilterGroup::hue},
                                                {"Saturation", &FilterGroup::saturation},
                                                {"Sharpness", &FilterGroup::sharpness},
                                                {"R_Gain", &FilterGroup::gainRed},
                                                {"G_Gain", &FilterGroup::gainGreen},
                                                {"B_Gain", &FilterGroup::gainBlue},
                                                {"Gamma", &FilterGroup::gamma},
                                                {"BayerMode", &FilterGroup::bayerMode}};

constexpr Field<GrayGroup> kGrayFields[] = {
    {"Mode", &GrayGroup::mode},         {"GainR1", &GrayGroup::gainR},
    {"GainG1", &GrayGroup::gainG1},     {"GainG2", &GrayGroup::gainG2},
    {"GainB1", &GrayGroup::gainB},      {"OffsetR1", &GrayGroup::offsetR},
    {"OffsetG1", &GrayGroup::offsetG1}, {"OffsetG2", &GrayGroup::offsetG2},
    {"OffsetB1", &GrayGroup::offsetB}};

template <typename Group, size_t N>
void readFields(const Key& key, const Field<Group> (&fields)[N], Group& group) {
    for (const auto& field : fields) {
        key.read(field.name, group.*field.member);
    }
}

template <typename Group, size_t N>
void writeFields(const Key& key, const Field<Group> (&fields)[N], const Group& group) {
    for (const auto& field : fields) {
        key.write(field.name, group.*field.member);
    }
}

// Writes the first-run contents: size entry 0 and the format values.
void createDefaults() {
    Key settings;
    // Without the settings key nothing else can be written, so the defaults are skipped.
    if (!settings.createSettings()) {
        return;
    }
    Key entry;
    if (entry.create(settings.handle(), sizeEntryName(0))) {
        // Entry 0 gets the SizeEntry defaults, a 656 by 494 frame starting at 0,0.
        writeFields(entry, kSizeFields, SizeEntry{});
    }
    // "Size" is set to 0 so it selects the entry just written.
    settings.write("Size", 0);
    writeFields(settings, kModeFields, FormatModes{});
}

template <typename Group, size_t N>
bool saveGroup(const char* subkey, const Field<Group> (&fields)[N], const Group& group) {
    Key settings;
    Key groupKey;
    // The settings key must exist first because its handle is the subkey's parent. When a key
    // already exists, create opens it instead.
    if (!settings.createSettings() || !groupKey.create(settings.handle(), subkey)) {
        return false;
    }
    writeFields(groupKey, fields, group);
    return true;
}

// Opens the group's subkey for reading; false when the key or group is missing.
bool openGroup(Key& settings, Key& groupKey, const char* subkey) {
    // Short-circuit: groupKey is only opened once settings has opened, because its parent handle
    // comes from settings.
    return settings.openSettings() && groupKey.open(settings.handle(), subkey);
}

}  // namespace

bool SettingsStore::loadFormatGeometry(SizeEntry& entry) {
    Key settings;
    // A missing key is created with first-run values for the next call. This call still returns
    // false and leaves entry unchanged.
    if (!settings.openSettings()) {
        createDefaults();
        return false;
    }
    int32_t size = 0;
    if (!settings.read("Size", size)) {
        return false;
    }
    Key sizeKey;
    // The range check runs before the name is built, so a stored "Size" of 100 or -1 fails without
    // opening any subkey.
    if (size < 0 || size >= FormatTable::kMaxSizes ||
        !sizeKey.open(settings.handle(), sizeEntryName(size))) {
        return false;
    }
    readFields(sizeKey, kSizeFields, entry);
    return true;
}

bool SettingsStore::loadFormatModes(FormatModes& modes) {
    Key settings;
    if (!settings.openSettings()) {
        return false;
    }
    readFields(settings, kModeFields, modes);
    return true;
}

bool SettingsStore::loadAnalog(AnalogGroup& group) {
    Key settings;
    Key gain;
    if (!openGroup(settings, gain, "Gain")) {
        // A missing key replaces the whole group with defaults and still returns true, unlike
        // loadFilter and loadGray.
        group = AnalogGroup{};
        return true;
    }
    // Starts at 0 and carries each value read into the next field. With Global 100 stored and
    // ColorG1 missing, colorGainG1 also becomes 100. If Global itself is missing, globalGain gets
    // 0 rather than its default 100.
    int32_t runningGain = 0;
    for (int i = 0; i < kAnalogGainCount; ++i) {
        gain.read(kAnalogFields[i].name, runningGain);
        group.*kAnalogFields[i].member = runningGain;
    }
    // The remaining fields are read straight into the group, so a missing value keeps what the
    // group held on entry.
    for (size_t i = kAnalogGainCount; i < std::size(kAnalogFields); ++i) {
        gain.read(kAnalogFields[i].name, group.*kAnalogFields[i].member);
    }
    return true;
}

bool SettingsStore::loadFilter(FilterGroup& group) {
    Key settings;
    Key filter;
    if (!openGroup(settings, filter, "Filter")) {
        group = FilterGroup{};
        return false;
    }
    readFields(filter, kFilterFields, group);
    return true;
}

bool SettingsStore::loadGray(GrayGroup& group) {
    Key settings;
    Key gray;
    if (!openGroup(settings, gray, "Gray")) {
        group = GrayGroup{};
        return false;
    }
    readFields(gray, kGrayFields, group);
    return true;
}

bool SettingsStore::saveAnalog(const AnalogGroup& group) {
    return saveGroup("Gain", kAnalogFields, group);
}

bool SettingsStore::saveFilter(const FilterGroup& group) {
    return saveGroup("Filter", kFilterFields, group);
}

bool SettingsStore::saveGray(const GrayGroup& group) {
    return saveGroup("Gray", kGrayFields, group);
}

bool SettingsStore::saveImageGroups(const AnalogGroup& analog, const FilterGroup& filter,
                                    const GrayGroup& gray) {
    // The registry saves its file when a key with unsaved changes is closed,
    // so every group's key stays open until all of them are written: the
    // first close then saves the three groups together.
    Key settings;
    Key gainKey;
    Key filterKey;
    Key grayKey;
    if (!settings.createSettings() || !gainKey.create(settings.handle(), "Gain") ||
        !filterKey.create(settings.handle(), "Filter") ||
        !grayKey.create(settings.handle(), "Gray")) {
        return false;
    }
    // All three groups are written while all four keys are open. The keys close in reverse order
    // of declaration when the function returns.
    writeFields(gainKey, kAnalogFields, analog);
    writeFields(filterKey, kFilterFields, filter);
    writeFields(grayKey, kGrayFields, gray);
    return true;
}

bool SettingsStore::loadFormatTable(FormatTable& table) {
    Key settings;
    if (!settings.openSettings()) {
        return false;
    }
    // Cleared first so that the table holds exactly the entries found on this call.
    table.sizes.clear();
    for (int i = 0; i < FormatTable::kMaxSizes; ++i) {
        Key entry;
        // Stops at the first gap: with Size_00, Size_01 and Size_03 present, only two rows load.
        if (!entry.open(settings.handle(), sizeEntryName(i))) {
            break;
        }
        SizeEntry row;
        readFields(entry, kSizeFields, row);
        table.sizes.push_back(row);
    }
    // selectedSize and the modes keep their prior values wherever a value is missing.
    settings.read("Size", table.selectedSize);
    readFields(settings, kModeFields, table.modes);
    return true;
}

bool SettingsStore::saveFormatTable(const FormatTable& table) {
    Key settings;
    if (!settings.createSettings()) {
        return false;
    }
    // Rows beyond kMaxSizes are dropped, so a 120-row table writes Size_00 to Size_99.
    const size_t rows = std::min<size_t>(table.sizes.size(), FormatTable::kMaxSizes);
    for (size_t i = 0; i < rows; ++i) {
        Key entry;
        // A failed create ends the rows, but "Size" and the modes are still written and the
        // function returns true.
        if (!entry.create(settings.handle(), sizeEntryName(static_cast<int>(i)))) {
            break;
        }
        writeFields(entry, kSizeFields, table.sizes[i]);
    }
    settings.write("Size", table.selectedSize);
    writeFields(settings, kModeFields, table.modes);
    return true;
}

}  // namespace tavrin::settings
