// The settings file shared with other processes: a process killed while it
// saves, and processes that save at the same time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/platform_fixtures.h"
#include "platform/registry/reg_file.h"
#include "platform/registry/registry.h"
#include "settings/settings_store.h"
#include "support/child_processes.h"

namespace tavrin::settings {
namespace {

using tavrin::testing::exitCodeOf;
using tavrin::testing::killChild;
using tavrin::testing::runChild;
using tavrin::testing::StartGate;

// The three groups a release saves, every field set to generation.
struct ImageGroups {
    AnalogGroup analog;
    FilterGroup filter;
    GrayGroup gray;
};

ImageGroups generationGroups(int32_t g) {
    return {AnalogGroup{g, g, g, g, g, g, g, g, g}, FilterGroup{g, g, g, g, g, g, g, g, g, g},
            GrayGroup{g, g, g, g, g, g, g, g, g}};
}

bool save(const ImageGroups& groups) {
    return SettingsStore::saveImageGroups(groups.analog, groups.filter, groups.gray);
}

// The generation every group of the file holds, or nothing when the groups
// are missing or differ from one another.
std::optional<int32_t> savedGeneration() {
    platform::reloadUserRegistry();
    ImageGroups loaded;
    if (!SettingsStore::loadAnalog(loaded.analog) || !SettingsStore::loadFilter(loaded.filter) ||
        !SettingsStore::loadGray(loaded.gray)) {
        return std::nullopt;
    }
    const int32_t g = loaded.analog.globalGain;
    const ImageGroups expected = generationGroups(g);
    if (loaded.analog != expected.analog || loaded.filter != expected.filter ||
        loaded.gray != expected.gray) {
        return std::nullopt;
    }
    return g;
}

class SettingsProcessesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = platform::userRegistryPath();
        ::setenv("TAVRIN_REGISTRY", file().c_str(), 1);
        platform::reloadUserRegistry();
    }
    void TearDown() override {
        platform::reloadUserRegistry();
        ::setenv("TAVRIN_REGISTRY", previous_.c_str(), 1);
    }

    std::string file() const { return dir_.file("user.reg"); }

    platform::testing::TempDir dir_;
    std::string previous_;
};

TEST_F(SettingsProcessesTest, AKilledSaveLeavesEveryGroupOldOrEveryGroupNew) {
    ASSERT_TRUE(save(generationGroups(1)));
    int32_t previous = 1;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 12000);
    for (int32_t round = 1; round <= 200; ++round) {
        // Generations of round r are r * 100000 + 1, + 2, ...: one read back
        // tells which round saved it.
        const pid_t child = runChild([round] {
            for (int32_t i = 1;; ++i) {
                save(generationGroups(round * 100000 + i));
            }
            return 0;
        });
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        killChild(child);

        const std::string text = platform::testing::readWholeFile(file());
        ASSERT_TRUE(platform::parseRegText(text, "HKEY_CURRENT_USER"))
            << "round " << round << ", seed " << seed << ":\n"
            << text;
        const auto saved = savedGeneration();
        ASSERT_TRUE(saved) << "round " << round << ", seed " << seed << ":\n" << text;
        // Nothing older than the last round's save: no save is lost.
        EXPECT_TRUE(*saved == previous || *saved / 100000 == round)
            << "round " << round << " read " << *saved << " after " << previous;
        previous = *saved;
    }
}

TEST_F(SettingsProcessesTest, TheLastOfTwoSavingProcessesWinsEveryValue) {
    const StartGate start;
    ASSERT_TRUE(start.open());
    constexpr int32_t kSaves = 25;
    pid_t children[2];
    for (int32_t c = 0; c < 2; ++c) {
        children[c] = runChild([&, c] {
            if (!start.wait()) {
                return 2;
            }
            for (int32_t i = 1; i <= kSaves; ++i) {
                if (!save(generationGroups((c + 1) * 1000 + i))) {
                    return 1;
                }
            }
            return 0;
        });
        ASSERT_GT(children[c], 0);
    }
    ASSERT_TRUE(start.release(2));
    for (pid_t child : children) {
        ASSERT_EQ(exitCodeOf(child), 0);
    }

    // Every save writes every value, so whichever process saved last holds
    // them all, with its last generation.
    const auto saved = savedGeneration();
    ASSERT_TRUE(saved) << platform::testing::readWholeFile(file());
    EXPECT_TRUE(*saved == 1000 + kSaves || *saved == 2000 + kSaves) << *saved;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "user.reg" || name == "user.reg.lock") << name;
    }
}

}  // namespace
}  // namespace tavrin::settings
