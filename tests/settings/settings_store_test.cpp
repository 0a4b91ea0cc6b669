/*
 * Exercises SettingsStore against a registry file that each test points TAVRIN_REGISTRY at before
 * reloading the registry layer. The fixture's helpers write and read 32-bit DWORD values straight
 * through the registry API, so a test can seed exactly the values a load sees and inspect exactly
 * what a load or save left behind. The tests cover first-run defaults, missing or wrongly typed
 * values leaving fields alone, the colour-gain fallback, round trips of the groups and the format
 * table, and a format table that stops at a gap.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"

namespace tavrin::settings {
namespace {

// Root key of every value the tests touch; sub() appends a subkey name such as Size_00 or Gain to
// it.
constexpr const char* kKey = "Software\\Korvel\\Tavrin730QV3Sdk";

// Each test starts from a registry file of its own that does not exist yet.
class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel test processes and successive tests off each
        // other's file; remove_all clears anything an earlier run with the same id and name left
        // behind.
        directory_ = std::filesystem::temp_directory_path() /
                     ("tavrin-settings-" + std::to_string(getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        // The path is set before the reload so the registry layer reloads from this test's file
        // and not from the one it held before.
        setenv("TAVRIN_REGISTRY", (directory_ / "user.reg").c_str(), 1);
        platform::reloadUserRegistry();
    }
    // Only the directory is removed; the next SetUp sets the variable and reloads again.
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // RegCreateKeyExA creates the key if it is missing, so this also seeds keys; an ASSERT failure
    // here returns only from this helper, and the result of RegSetValueExA goes unchecked.
    static void writeValue(const std::string& path, const char* name, int32_t value) {
        HKEY key = nullptr;
        char noClass[] = "";
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, noClass, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }
    // False when either the key or the value is missing; the value's type is not checked here,
    // only its 4-byte size.
    static bool readValue(const std::string& path, const char* name, int32_t& value) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        DWORD size = sizeof value;
        const bool ok = RegQueryValueExA(key, name, nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
        RegCloseKey(key);
        return ok;
    }
    static bool keyExists(const std::string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }
    static std::string sub(const char* name) { return std::string(kKey) + "\\" + name; }

    std::filesystem::path directory_;
};

// A first load reports missing settings but still writes the defaults listed below; the second
// load reads them back, and width 1 is overwritten because the defaults equal a value-initialised
// SizeEntry.
TEST_F(SettingsStoreTest, FirstRunWritesTheDefaultsAndReportsMissingSettings) {
    SizeEntry entry{1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(SettingsStore::loadFormatGeometry(entry));
    EXPECT_EQ(entry, (SizeEntry{1, 2, 3, 4, 5, 6, 7}));  // the session keeps its own

    struct Expected {
        std::string path;
        const char* name;
        int32_t value;
    };
    const Expected written[] = {
        {kKey, "Size", 0},           {kKey, "Color", 2},          {kKey, "SubSample", 0},
        {kKey, "WaitTime", 10},      {kKey, "Clock", 0},          {sub("Size_00"), "TH", 656},
        {sub("Size_00"), "TV", 494}, {sub("Size_00"), "EH", 656}, {sub("Size_00"), "EV", 494},
        {sub("Size_00"), "EHS", 0},  {sub("Size_00"), "EVS", 0},  {sub("Size_00"), "Buf", 10},
    };
    for (const Expected& e : written) {
        int32_t value = -1;
        ASSERT_TRUE(readValue(e.path, e.name, value)) << e.path << " " << e.name;
        EXPECT_EQ(value, e.value) << e.name;
    }
    // Loading format geometry creates only the root key and Size_00, not the image-group keys.
    EXPECT_FALSE(keyExists(sub("Gain")));
    EXPECT_FALSE(keyExists(sub("Filter")));
    EXPECT_FALSE(keyExists(sub("Gray")));

    SizeEntry loaded{};
    loaded.width = 1;
    EXPECT_TRUE(SettingsStore::loadFormatGeometry(loaded));
    EXPECT_EQ(loaded, SizeEntry{});
}

// Size 3 selects Size_03, which was never written, so the load fails before touching entry.
TEST_F(SettingsStoreTest, SelectedSizeWithoutItsEntryFails) {
    SizeEntry entry;
    SettingsStore::loadFormatGeometry(entry);  // creates Size_00
    writeValue(kKey, "Size", 3);
    entry.width = 111;
    EXPECT_FALSE(SettingsStore::loadFormatGeometry(entry));
    EXPECT_EQ(entry.width, 111);
}

// Size 1 selects Size_01; only EH exists there, and it lands in width (320), while height keeps
// 77. WaitTime 0 replaces the 20 in modes, and the unwritten fields keep 5, 1 and 0.
TEST_F(SettingsStoreTest, MissingValuesLeaveFieldsAsTheyWere) {
    writeValue(kKey, "Size", 1);
    writeValue(sub("Size_01"), "EH", 320);
    SizeEntry entry;
    entry.height = 77;
    EXPECT_TRUE(SettingsStore::loadFormatGeometry(entry));
    EXPECT_EQ(entry.width, 320);
    EXPECT_EQ(entry.height, 77);

    FormatModes modes{5, 1, 20, 0};
    writeValue(kKey, "WaitTime", 0);
    EXPECT_TRUE(SettingsStore::loadFormatModes(modes));
    EXPECT_EQ(modes, (FormatModes{5, 1, 0, 0}));
}

// With no root key at all, loadFormatModes reports failure.
TEST_F(SettingsStoreTest, FormatModesNeedTheKey) {
    FormatModes modes;
    EXPECT_FALSE(SettingsStore::loadFormatModes(modes));
}

// A missing colour gain copies the last gain read: G1 is read before ColorR and gets Global's 200,
// while B and G2 come after ColorR and get 50. Exposure is missing too, and it keeps 99.
TEST_F(SettingsStoreTest, MissingColourGainTakesTheGainReadBeforeIt) {
    writeValue(sub("Gain"), "Global", 200);
    writeValue(sub("Gain"), "ColorR", 50);
    AnalogGroup group;
    group.exposure = 99;
    EXPECT_TRUE(SettingsStore::loadAnalog(group));
    EXPECT_EQ(group.globalGain, 200);
    EXPECT_EQ(group.colorGainG1, 200);
    EXPECT_EQ(group.colorGainR, 50);
    EXPECT_EQ(group.colorGainB, 50);
    EXPECT_EQ(group.colorGainG2, 50);
    EXPECT_EQ(group.exposure, 99);
}

// With no group keys, all three loads reset their groups to defaults, yet only loadAnalog reports
// success.
TEST_F(SettingsStoreTest, MissingGroupsGiveDefaults) {
    AnalogGroup analog{1, 1, 1, 1, 1, 1, 1, 1, 1};
    FilterGroup filter{};
    filter.gamma = 3;
    GrayGroup gray{};
    gray.gainR = 1;
    EXPECT_TRUE(SettingsStore::loadAnalog(analog));
    EXPECT_FALSE(SettingsStore::loadFilter(filter));
    EXPECT_FALSE(SettingsStore::loadGray(gray));
    EXPECT_EQ(analog, AnalogGroup{});
    EXPECT_EQ(filter, FilterGroup{});
    EXPECT_EQ(gray, GrayGroup{});
}

// Reading Gain\Global back directly confirms that globalGain is stored under that name.
TEST_F(SettingsStoreTest, GroupsRoundTrip) {
    const AnalogGroup analog{300, 300, 300, 300, 300, 100, 1, 0, 2};
    const FilterGroup filter{-5, 6, 7, 8, 9, 150, 100, 50, 80, 2};
    const GrayGroup gray{1, 120, 121, 122, 123, -1, -2, 3, 4};
    EXPECT_TRUE(SettingsStore::saveAnalog(analog));
    EXPECT_TRUE(SettingsStore::saveFilter(filter));
    EXPECT_TRUE(SettingsStore::saveGray(gray));
    AnalogGroup analogBack;
    FilterGroup filterBack;
    GrayGroup grayBack;
    EXPECT_TRUE(SettingsStore::loadAnalog(analogBack));
    EXPECT_TRUE(SettingsStore::loadFilter(filterBack));
    EXPECT_TRUE(SettingsStore::loadGray(grayBack));
    EXPECT_EQ(analogBack, analog);
    EXPECT_EQ(filterBack, filter);
    EXPECT_EQ(grayBack, gray);
    int32_t global = 0;
    EXPECT_TRUE(readValue(sub("Gain"), "Global", global));
    EXPECT_EQ(global, 300);
}

// Size_02 is missing, so the table holds Size_00 and Size_01 and never reaches Size_03; Color 4
// still fills modes.colorIndex.
TEST_F(SettingsStoreTest, FormatTableStopsAtTheFirstGap) {
    for (const char* entry : {"Size_00", "Size_01", "Size_03"}) {
        writeValue(sub(entry), "EH", 100);
    }
    writeValue(kKey, "Color", 4);
    FormatTable table;
    EXPECT_TRUE(SettingsStore::loadFormatTable(table));
    EXPECT_EQ(table.sizes.size(), 2u);
    EXPECT_EQ(table.sizes[1].width, 100);
    EXPECT_EQ(table.modes.colorIndex, 4);
}

// loadFormatGeometry returning sizes[1] shows the save also stored selectedSize as the root Size
// value.
TEST_F(SettingsStoreTest, FormatTableRoundTrip) {
    FormatTable table;
    table.sizes = {SizeEntry{}, SizeEntry{656, 494, 320, 240, 8, 16, 10}};
    table.selectedSize = 1;
    table.modes = FormatModes{0, 0, 25, 0};
    EXPECT_TRUE(SettingsStore::saveFormatTable(table));
    SizeEntry entry;
    EXPECT_TRUE(SettingsStore::loadFormatGeometry(entry));
    EXPECT_EQ(entry, table.sizes[1]);
    FormatTable back;
    EXPECT_TRUE(SettingsStore::loadFormatTable(back));
    EXPECT_EQ(back.sizes, table.sizes);
    EXPECT_EQ(back.modes, table.modes);
}

// Mode is stored as a string, so the load skips it: gray.mode keeps 2, and the load still
// succeeds.
TEST_F(SettingsStoreTest, ValueOfAnotherTypeIsNotRead) {
    HKEY key = nullptr;
    char noClass[] = "";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, sub("Gray").c_str(), 0, noClass, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char text[] = "12";
    RegSetValueExA(key, "Mode", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);
    GrayGroup gray;
    gray.mode = 2;
    EXPECT_TRUE(SettingsStore::loadGray(gray));
    EXPECT_EQ(gray.mode, 2);
}

}  // namespace
}  // namespace tavrin::settings
