// The user's registry file shared by processes: saves merge, and a process
// killed while saving never leaves a damaged file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_fixtures.h"
#include "platform/registry/reg_file.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_fixture.h"
#include "support/child_processes.h"

namespace tavrin::platform {
namespace {

using tavrin::testing::exitCodeOf;
using tavrin::testing::killChild;
using tavrin::testing::runChild;
using tavrin::testing::StartGate;
using testing::kSettingsKey;
using testing::readDword;
using testing::RegistryTest;
using testing::setDword;
using testing::writeDword;

// The value that child c writes as its i-th.
std::string valueName(int c, int i) {
    // 32 bytes hold both numbers; child 1's eighth value is "P1_7".
    char name[32];
    std::snprintf(name, sizeof name, "P%d_%d", c, i);
    return name;
}

TEST_F(RegistryTest, ASaveKeepsWhatAnotherProcessSavedMeanwhile) {
    // The key must exist before this process opens its handle, so the handle predates the child's
    // save.
    ASSERT_EQ(writeDword(HKEY_CURRENT_USER, kSettingsKey, "Base", 1), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);

    // This process holds the key open and knows nothing of the child's value
    // when it saves its own.
    const pid_t child = runChild([] {
        return writeDword(HKEY_CURRENT_USER, kSettingsKey, "Child", 10) == ERROR_SUCCESS &&
                       flushUserRegistry()
                   ? 0
                   : 1;
    });
    // The parent waits for the child to exit, so the child's save is complete on disk before the
    // parent writes through its older handle.
    ASSERT_EQ(exitCodeOf(child), 0);
    EXPECT_EQ(setDword(key, "Parent", 20), ERROR_SUCCESS);
    // Base is rewritten here, so the check below shows the parent's later value winning, while
    // Child, which the parent never wrote, must survive its save.
    EXPECT_EQ(setDword(key, "Base", 2), ERROR_SUCCESS);
    RegCloseKey(key);

    // Reads back from the file, so the checks see what was saved and not only this process's
    // memory.
    reloadUserRegistry();
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, kSettingsKey, "Child"), 10u);
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, kSettingsKey, "Parent"), 20u);
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, kSettingsKey, "Base"), 2u);
}

TEST_F(RegistryTest, ProcessesSavingAtTheSameTimeLoseNothing) {
    // Each child blocks in wait until release; a failed wait makes the child exit with 2.
    const StartGate start;
    ASSERT_TRUE(start.open());
    constexpr int kValues = 30;
    std::vector<pid_t> children;
    // The two children write different names, P0_i and P1_i, so any name missing after the reload
    // means one save dropped the other's values.
    for (int c = 0; c < 2; ++c) {
        children.push_back(runChild([&, c] {
            if (!start.wait()) {
                return 2;
            }
            for (int i = 0; i < kValues; ++i) {
                const std::string name = valueName(c, i);
                if (writeDword(HKEY_CURRENT_USER, kSettingsKey, name.c_str(),
                               static_cast<DWORD>(i)) != ERROR_SUCCESS) {
                    return 1;
                }
            }
            return flushUserRegistry() ? 0 : 1;
        }));
    }
    // Both children are let go together so their writes and saves overlap.
    ASSERT_TRUE(start.release(2));
    for (pid_t child : children) {
        EXPECT_EQ(exitCodeOf(child), 0);
    }

    reloadUserRegistry();
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kValues; ++i) {
            const std::string name = valueName(c, i);
            EXPECT_EQ(readDword(HKEY_CURRENT_USER, kSettingsKey, name.c_str()),
                      static_cast<DWORD>(i))
                << name;
        }
    }
}

TEST_F(RegistryTest, AnOpenKeySeesWhatAnotherProcessSaved) {
    ASSERT_EQ(writeDword(HKEY_CURRENT_USER, kSettingsKey, "Exposure", 3), ERROR_SUCCESS);
    // Reading here makes this process hold the value 3 before the child changes it.
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, kSettingsKey, "Exposure"), 3u);
    const pid_t child = runChild([] {
        // The child saves only by closing its key, with no explicit flush.
        return writeDword(HKEY_CURRENT_USER, kSettingsKey, "Exposure", 42) == ERROR_SUCCESS ? 0 : 1;
    });
    ASSERT_EQ(exitCodeOf(child), 0);
    // No reload happens in between, yet the read must show the child's 42.
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, kSettingsKey, "Exposure"), 42u);
}

TEST_F(RegistryTest, AProcessKilledWhileSavingLeavesACompleteFile) {
    // Every save writes A and B equal, with a large value to make the writes
    // long; the child is killed at varying moments.
    for (int round = 0; round < 12; ++round) {
        // The child loops until it is killed; each pass reopens the key and closes it, which
        // saves.
        const pid_t child = runChild([] {
            // 256 KiB of padding makes each save long enough for the kill to land inside one.
            std::vector<BYTE> pad(256 * 1024, 0x5A);
            for (DWORD i = 1;; ++i) {
                HKEY key = nullptr;
                RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr);
                // One byte changes every pass, so every save has new contents to write.
                pad[i % pad.size()] = static_cast<BYTE>(i);
                RegSetValueExA(key, "Pad", 0, REG_BINARY, pad.data(),
                               static_cast<DWORD>(pad.size()));
                setDword(key, "A", i);
                setDword(key, "B", i);
                RegCloseKey(key);
            }
            return 0;
        });
        ASSERT_GT(child, 0);
        // The delay grows by 7 ms a round, from 20 ms in round 0 to 97 ms in round 11, so the kill
        // falls at different points of a save.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
        killChild(child);

        if (!std::filesystem::exists(file())) {
            continue;  // killed before its first save
        }
        // The file on disk must parse as a whole registry file, whatever moment the kill hit.
        const auto keys = parseRegText(testing::readWholeFile(file()), "HKEY_CURRENT_USER");
        ASSERT_TRUE(keys) << "round " << round;
        reloadUserRegistry();
        const auto a = readDword(HKEY_CURRENT_USER, kSettingsKey, "A");
        ASSERT_TRUE(a) << "round " << round;
        // A and B are always set together, so equal values show the file holds one save's pair and
        // not a mix of two.
        EXPECT_EQ(a, readDword(HKEY_CURRENT_USER, kSettingsKey, "B")) << "round " << round;
    }

    // A later save clears away the temporary files of killed saves.
    ASSERT_EQ(writeDword(HKEY_CURRENT_USER, kSettingsKey, "Done", 1), ERROR_SUCCESS);
    // Any name containing ".tmp." left in the directory would be a leftover from a killed save.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
            << entry.path();
    }
}

}  // namespace
}  // namespace tavrin::platform
