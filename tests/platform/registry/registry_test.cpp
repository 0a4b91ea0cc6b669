// Registry semantics, persistence of the user's root and the disk
// enumeration key.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_fixtures.h"
#include "platform/registry/reg_file.h"
#include "platform/registry/registry_fixture.h"
#include "platform/storage/drive_table.h"

namespace tavrin::platform {
namespace {

using testing::kSettingsKey;
using testing::MemoryDisk;
using testing::readDword;
using testing::readText;
using testing::RegistryTest;
using testing::setDword;
using testing::setText;
using testing::writeDword;

TEST_F(RegistryTest, ValuesSurviveAReloadFromTheFile) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Korvel\\Tavrin730QV3Sdk\\Gain", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    // The fixture starts each test with an empty file, so the key must be new.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(setDword(key, "Global", 300), ERROR_SUCCESS);
    EXPECT_EQ(setText(key, "Name", "say \"cheese\" \\ now"), ERROR_SUCCESS);
    const BYTE blob[] = {0x00, 0xFF, 0x10};
    EXPECT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    // A null name sets the key's default value.
    EXPECT_EQ(setDword(key, nullptr, 7), ERROR_SUCCESS);  // the default value
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // A person can read the file.
    const std::string text = testing::readWholeFile(file());
    // 300 is written as hex 12c; quotes and backslashes in text are escaped with a backslash,
    // binary is comma-separated hex, and the default value is named @.
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Korvel\\Tavrin730QV3Sdk\\Gain]\n"
                        "\"Global\"=dword:0000012c\n"
                        "\"Name\"=\"say \\\"cheese\\\" \\\\ now\"\n"
                        "\"Blob\"=hex:00,ff,10\n"
                        "@=dword:00000007\n"),
              std::string::npos)
        << text;

    // The rest of the test reads from the reloaded file, not from what was set in memory.
    reloadUserRegistry();
    // Names in another case find the same keys and values.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\korvel\\TAVRIN730QV3SDK\\gain", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(readText(key, "NAME"), "say \"cheese\" \\ now");
    std::array<BYTE, 8> bytes{};
    // The buffer is larger than the 3-byte blob; size comes back as the stored length, 3.
    DWORD size = bytes.size();
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "blob", nullptr, &type, bytes.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + size),
              std::vector<BYTE>(std::begin(blob), std::end(blob)));
    RegCloseKey(key);
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, "Software\\Korvel\\Tavrin730QV3Sdk\\Gain", "GLOBAL"),
              300u);
    // An empty name reads the default value that was set with a null name.
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, "Software\\Korvel\\Tavrin730QV3Sdk\\Gain", ""), 7u);

    // Creating it again opens what exists.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\KORVEL", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // Only the first two levels are named, in other case, and they already exist from the first
    // create.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueriesReportSizesAndShortBuffers) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(setText(key, "Text", "hello"), ERROR_SUCCESS);
    // Text set without its terminator is stored with one.
    ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3),
              ERROR_SUCCESS);
    ASSERT_EQ(setDword(key, "Number", 0x01020304), ERROR_SUCCESS);

    // Each case queries one value into a buffer of a given size and lists the result code, the
    // size written back and the first 6 buffer bytes.
    struct Case {
        const char* name;
        DWORD bufferSize;  // 0: no buffer
        LONG result;
        DWORD reportedSize;
        const char* data;  // what the buffer holds afterwards
    };
    // "hello" is stored as 6 bytes: with no buffer or a 5-byte one only the size, 6, comes back;
    // "Bare" was set as 3 bytes and reads back as 4; the DWORD needs 4 bytes and its bytes appear
    // lowest first; a missing value leaves size at 16.
    const Case cases[] = {
        {"Text", 0, ERROR_SUCCESS, 6, "######"},
        {"Text", 5, ERROR_MORE_DATA, 6, "######"},  // untouched
        {"Text", 6, ERROR_SUCCESS, 6, "hello\0"},
        {"Text", 16, ERROR_SUCCESS, 6, "hello\0"},
        {"Bare", 16, ERROR_SUCCESS, 4, "abc\0##"},
        {"Number", 3, ERROR_MORE_DATA, 4, "######"},
        {"Number", 4, ERROR_SUCCESS, 4, "\x04\x03\x02\x01##"},
        {"Missing", 16, ERROR_FILE_NOT_FOUND, 16, "######"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " into " + std::to_string(c.bufferSize));
        // 16 '#' bytes mark every byte the query does not write.
        std::string buffer = "################";
        DWORD size = c.bufferSize;
        // 99 is no registry type, so a query that did not set the type would fail the check below.
        DWORD type = 99;
        EXPECT_EQ(RegQueryValueExA(
                      key, c.name, nullptr, &type,
                      c.bufferSize != 0 ? reinterpret_cast<BYTE*>(buffer.data()) : nullptr, &size),
                  c.result);
        EXPECT_EQ(size, c.reportedSize);
        EXPECT_EQ(buffer.substr(0, 6), std::string(c.data, 6));
        // A missing value reports no type, so only found values are checked.
        if (c.result != ERROR_FILE_NOT_FOUND) {
            EXPECT_EQ(type, std::string(c.name) == "Number" ? REG_DWORD : REG_SZ);
        }
    }
    DWORD size = 0;
    BYTE byte = 0;
    // A data buffer without a size pointer is refused.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, &byte, nullptr),
              ERROR_INVALID_PARAMETER);
    DWORD reserved = 0;
    // The reserved argument must be null.
    EXPECT_EQ(RegQueryValueExA(key, "Text", &reserved, nullptr, nullptr, &size),
              ERROR_INVALID_PARAMETER);
    // With every output null the query only tests that the value exists.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ErrorsFollowTheWin32Codes) {
    HKEY key = nullptr;
    // On failure the output handle stays null.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // A path may not start with a backslash.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &key),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);
    // The doubled backslash makes an empty key name between A and B, which is refused.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "A\\\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_INVALID_PARAMETER);

    ASSERT_EQ(writeDword(HKEY_CURRENT_USER, kSettingsKey, "Size", 0), ERROR_SUCCESS);

    // A key opened for reading refuses writes and new subkeys.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(setDword(key, "Size", 1), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(key, "Gain", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    // The refused write left the stored 0 unchanged.
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, kSettingsKey, "Size"), 0u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // A key opened for writing refuses queries.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Size", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    RegCloseKey(key);

    // Closed and made-up handles.
    const HKEY closed = key;
    // A stale handle, a null one and a made-up value must all be refused by every call.
    const HKEY bad[] = {closed, nullptr, reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x4242))};
    for (HKEY handle : bad) {
        HKEY result = nullptr;
        EXPECT_EQ(RegOpenKeyExA(handle, "", 0, KEY_READ, &result), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegQueryValueExA(handle, "Size", nullptr, nullptr, nullptr, &size),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(setDword(handle, "Size", 1), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCloseKey(handle), ERROR_INVALID_HANDLE);
    }
    // Closing a root handle succeeds and leaves the root usable for the rest of the test.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    // Bad value arguments.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // Null data with a nonzero size is refused.
    EXPECT_EQ(RegSetValueExA(key, "X", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    // A nonzero reserved argument is refused.
    EXPECT_EQ(RegSetValueExA(key, "X", 1, REG_BINARY, nullptr, 0), ERROR_INVALID_PARAMETER);
    // A value name holding a line break is refused.
    EXPECT_EQ(setDword(key, "line\nbreak", 1), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, SubkeysOpenRelativeToAnOpenKey) {
    HKEY software = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Korvel", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &software, nullptr),
              ERROR_SUCCESS);
    HKEY settings = nullptr;
    // The path is relative to the Software\Korvel handle, creates two levels at once and may end
    // with a backslash.
    ASSERT_EQ(RegCreateKeyExA(software, "Tavrin730QV3Sdk\\Size_00\\", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &settings, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(setDword(settings, "TH", 656), ERROR_SUCCESS);
    RegCloseKey(settings);
    RegCloseKey(software);
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, "Software\\Korvel\\Tavrin730QV3Sdk\\Size_00", "TH"),
              656u);
}

// Each case writes a damaged version of one good file, reloads, checks which values survive, then
// checks that the first save keeps the damaged file aside and writes a whole one.
TEST_F(RegistryTest, ADamagedFileKeepsWhatStillParsesAndIsKeptAside) {
    const std::string good =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Korvel\\Tavrin730QV3Sdk]\n"
        "\"Size\"=dword:00000000\n"
        "\"Color\"=dword:00000002\n\n"
        "[HKEY_CURRENT_USER\\Software\\Korvel\\Tavrin730QV3Sdk\\Gain]\n"
        "\"Global\"=dword:0000012c\n"
        "\"Exposure\"=dword:00000064\n\n"
        "[HKEY_CURRENT_USER\\Software\\Korvel\\Tavrin730QV3Sdk\\Gray]\n"
        "\"Mode\"=dword:00000001\n"
        "\"GainR1\"=dword:00000080\n";
    struct Value {
        const char* key;
        const char* name;
        DWORD data;
    };
    // The expected values of the good file; hex 12c, 64 and 80 are 300, 100 and 128.
    const Value values[] = {{"", "Size", 0},           {"", "Color", 2},
                            {"\\Gain", "Global", 300}, {"\\Gain", "Exposure", 100},
                            {"\\Gray", "Mode", 1},     {"\\Gray", "GainR1", 128}};
    // Each case replaces one piece of the good file and names the values
    // that are lost with it.
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        std::vector<std::string> lost;
    };
    // A broken line end joins the Global line to the next, losing both values; a lost header or
    // stray bytes between sections lose nothing; renaming the Gray section to another root loses
    // its two values, since only the user's root is kept.
    const Case cases[] = {
        {"a line cut short", "\"Exposure\"=dword:00000064\n", "\"Exposure\"=dwo\n", {"Exposure"}},
        {"the file cut short", "\"GainR1\"=dword:00000080\n", "\"GainR1\"=dword:000", {"GainR1"}},
        {"a malformed value", "dword:00000002", "dword:0000000g", {"Color"}},
        {"a name without its quote", "\"Mode\"=", "\"Mode=", {"Mode"}},
        {"stray bytes in a value", "0000012c", std::string("00\x01\xfe\0 12c", 8), {"Global"}},
        {"stray bytes between lines", "\n\n[", std::string("\n\x8f\x03junk]\n[", 10), {}},
        {"a broken line end", "0000012c\n", "0000012c\"Exposure\"", {"Global", "Exposure"}},
        {"a damaged header", "Editor", std::string("Ed\0tor", 6), {}},
        {"the header lost", "Windows Registry Editor Version 5.00\n", "", {}},
        {"a key name cut short",
         "Tavrin730QV3Sdk\\Gain]",
         "Tavrin730QV3Sdk\\Ga",
         {"Global", "Exposure"}},
        {"a key of another root",
         "HKEY_CURRENT_USER\\Software\\Korvel\\Tavrin730QV3Sdk\\Gray",
         "HKEY_LOCAL_MACHINE\\Software",
         {"Mode", "GainR1"}},
        {"nothing but stray bytes",
         good,
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0",
                     9),
         {"Size", "Color", "Global", "Exposure", "Mode", "GainR1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content = good;
        // find takes the first occurrence, so each from text must pick out the intended piece.
        const size_t at = content.find(c.from);
        ASSERT_NE(at, std::string::npos);
        content.replace(at, c.from.size(), c.to);
        // The directory is emptied so each case starts with only its own file, and the aside count
        // below counts only this case's copy.
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            std::filesystem::remove(entry.path());
        }
        testing::writeWholeFile(file(), content);
        reloadUserRegistry();

        const auto expectKept = [&] {
            for (const Value& v : values) {
                const bool lost = std::find(c.lost.begin(), c.lost.end(), v.name) != c.lost.end();
                const std::string key = std::string(kSettingsKey) + v.key;
                const auto read = readDword(HKEY_CURRENT_USER, key.c_str(), v.name);
                if (lost) {
                    EXPECT_FALSE(read) << v.name;
                } else {
                    EXPECT_EQ(read, v.data) << v.name;
                }
            }
        };
        // Checks the values loaded from the damaged file before anything is saved.
        expectKept();
        // Reading, and closing without a change, leaves the file alone.
        HKEY key = nullptr;
        // An empty path opens the user's root itself; closing it without a change must not save.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(testing::readWholeFile(file()), content);

        // The first save writes a complete file with what was kept, and keeps
        // the damaged one aside.
        ASSERT_EQ(writeDword(HKEY_CURRENT_USER, kSettingsKey, "Clock", 7), ERROR_SUCCESS);
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            // rfind from position 0 is a prefix test on the file name.
            if (entry.path().filename().string().rfind("user.reg.corrupt-", 0) == 0) {
                aside.push_back(entry.path().string());
            }
        }
        // Exactly one damaged copy must be kept aside per case.
        ASSERT_EQ(aside.size(), 1u);
        // The aside copy holds the damaged bytes unchanged.
        EXPECT_EQ(testing::readWholeFile(aside[0]), content);
        EXPECT_TRUE(parseRegText(testing::readWholeFile(file()), "HKEY_CURRENT_USER"));
        reloadUserRegistry();
        // What survived the damage must also survive the rewrite and a reload.
        expectKept();
        EXPECT_EQ(readDword(HKEY_CURRENT_USER, kSettingsKey, "Clock"), 7u);
    }
}

TEST_F(RegistryTest, AnUnreadableRegistryIsNeverReplaced) {
    // A directory where the file should be: nothing reads, nothing is saved,
    // and the values stay in memory.
    std::filesystem::create_directory(file());
    reloadUserRegistry();
    EXPECT_EQ(writeDword(HKEY_CURRENT_USER, kSettingsKey, "Color", 3), ERROR_SUCCESS);
    // The save fails, but the write above still succeeded in memory.
    EXPECT_FALSE(flushUserRegistry());
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, kSettingsKey, "Color"), 3u);
    std::filesystem::remove(file());
    // Once the directory is gone, the next save writes the change that failed to save before.
    EXPECT_TRUE(flushUserRegistry());  // the changes were kept for the next save
    reloadUserRegistry();
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, kSettingsKey, "Color"), 3u);
}

TEST_F(RegistryTest, ThreadsShareTheStoreSafely) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread writes only its own subkey, so the last value each writes, 14, is known; the
        // read of Shared is not checked and only adds reads running alongside the writes.
        threads.emplace_back([t] {
            const std::string path = std::string(kSettingsKey) + "\\Thread" + std::to_string(t);
            for (DWORD i = 0; i < 15; ++i) {
                writeDword(HKEY_CURRENT_USER, path.c_str(), "Counter", i);
                readDword(HKEY_CURRENT_USER, kSettingsKey, "Shared");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    reloadUserRegistry();
    for (int t = 0; t < 4; ++t) {
        const std::string path = std::string(kSettingsKey) + "\\Thread" + std::to_string(t);
        // After the reload every thread's last value, 14, must be in the file.
        EXPECT_EQ(readDword(HKEY_CURRENT_USER, path.c_str(), "Counter"), 14u);
    }
}

constexpr char kDiskEnum[] = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";

// The "Count" and the texts of the disk enumeration key, or nothing when the
// key does not open.
std::optional<std::pair<DWORD, std::vector<std::string>>> diskEnumeration() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDiskEnum, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD count = 0;
    DWORD size = sizeof count;
    if (RegQueryValueExA(key, "Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size) !=
        ERROR_SUCCESS) {
        // 0xFFFFFFFF marks a Count that could not be read, so it differs from a real 0.
        count = 0xFFFFFFFF;
    }
    std::vector<std::string> texts;
    for (DWORD i = 0; i < 8; ++i) {
        texts.push_back(readText(key, std::to_string(i).c_str()).value_or("<none>"));
    }
    while (!texts.empty() && texts.back() == "<none>") {
        texts.pop_back();
    }
    RegCloseKey(key);
    return std::make_pair(count, texts);
}

TEST(DiskEnumerationKey, ListsTheDrivesPresentInNumberOrder) {
    // With no drives the key still opens, with Count 0 and no texts.
    EXPECT_EQ(diskEnumeration(), std::make_pair(DWORD{0}, std::vector<std::string>{}));
    attachDrive(4, std::make_shared<MemoryDisk>(512, "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV"));
    attachDrive(2, std::make_shared<MemoryDisk>(512, "SCSI\\Disk&Ven_ATA&Prod_Disk"));
    // Drives 2 and 4 become entries 0 and 1 in drive-number order, not the order they were
    // attached.
    EXPECT_EQ(diskEnumeration(),
              std::make_pair(DWORD{2}, std::vector<std::string>{
                                           "SCSI\\Disk&Ven_ATA&Prod_Disk",
                                           "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV"}));
    // Detaching leaves the drive table empty for later tests.
    detachDrive(2);
    detachDrive(4);

    // The key's path opens step by step; the machine's keys are read-only.
    HKEY system = nullptr;
    // Key names match in any case, and the path may be opened one part at a time.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "system", 0, KEY_READ, &system), ERROR_SUCCESS);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(system, "CurrentControlSet\\Services\\Disk\\Enum", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(setDword(key, "Count", 5), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    RegCloseKey(system);
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Anything", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    // Keys under the machine root other than the disk path do not exist.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

TEST(DiskEnumerationKey, TestsCanSetItUp) {
    attachDrive(1, std::make_shared<MemoryDisk>(512, "real"));
    // The override hides the attached "real" drive; the count follows the number of texts, here 2.
    overrideDiskEnumeration(std::vector<std::string>{"USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV",
                                                     "USBSTOR\\Disk&Ven_korvel&Prod_USB3.0_730DS"});
    EXPECT_EQ(diskEnumeration(),
              std::make_pair(DWORD{2}, std::vector<std::string>{
                                           "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV",
                                           "USBSTOR\\Disk&Ven_korvel&Prod_USB3.0_730DS"}));

    // The three fields give whether the key opens, the Count (none when unreadable) and the texts,
    // with a gap where a text is absent.
    overrideDiskEnumerationKey(DiskEnumerationKey{true, 3, {"a", std::nullopt, "c"}});
    EXPECT_EQ(diskEnumeration(),
              std::make_pair(DWORD{3}, std::vector<std::string>{"a", "<none>", "c"}));
    overrideDiskEnumerationKey(DiskEnumerationKey{true, std::nullopt, {"a"}});
    EXPECT_EQ(diskEnumeration(), std::make_pair(DWORD{0xFFFFFFFF}, std::vector<std::string>{"a"}));
    overrideDiskEnumerationKey(DiskEnumerationKey{false, std::nullopt, {}});
    EXPECT_EQ(diskEnumeration(), std::nullopt);

    // Removing the override shows the attached drives again.
    overrideDiskEnumeration(std::nullopt);
    EXPECT_EQ(diskEnumeration(), std::make_pair(DWORD{1}, std::vector<std::string>{"real"}));
    detachDrive(1);
}

}  // namespace
}  // namespace tavrin::platform
