#include "imaging/cpu_features.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::imaging {
namespace {

// ---- Model table ------------------------------------------------------------------------

struct ModelCase {
    const char* vendor;
    int family;
    int model;
    const char* name;
};

TEST(ProcessorModelName, Table) {
    const ModelCase cases[] = {
        {"AuthenticAMD", 4, 9, "AMD Am486"},
        {"AuthenticAMD", 5, 0, "AMD K5"},
        {"AuthenticAMD", 5, 3, "AMD K5"},
        {"AuthenticAMD", 5, 4, "Unknown"},
        {"AuthenticAMD", 5, 7, "AMD K6"},
        {"AuthenticAMD", 5, 8, "AMD K6-2"},
        {"AuthenticAMD", 5, 15, "AMD K6-3"},
        {"AuthenticAMD", 6, 12, "AMD ATHLON"},
        {"AuthenticAMD", 15, 0, "Unknown"},
        {"AuthenticAMD", 0x8F, 1, "Unknown"},  // base family 15 with an extended family
        {"GenuineIntel", 4, 1, "INTEL 486DX"},
        {"GenuineIntel", 4, 2, "INTEL 486SX"},
        {"GenuineIntel", 4, 6, "Unknown"},
        {"GenuineIntel", 4, 7, "INTEL 486DX2E"},
        {"GenuineIntel", 4, 8, "INTEL 486DX4"},
        {"GenuineIntel", 5, 2, "INTEL Pentium"},
        {"GenuineIntel", 5, 4, "INTEL Pentium-MMX"},
        {"GenuineIntel", 6, 1, "INTEL Pentium-Pro"},
        {"GenuineIntel", 6, 3, "INTEL Pentium-II"},
        {"GenuineIntel", 6, 4, "Unknown"},
        {"GenuineIntel", 6, 5, "INTEL Pentium-II"},
        {"GenuineIntel", 6, 6, "INTEL Celeron"},
        {"GenuineIntel", 6, 8, "INTEL Pentium-III"},
        {"GenuineIntel", 6, 9, "Unknown"},
        {"GenuineIntel", 6, 10, "INTEL Pentium-III"},
        {"GenuineIntel", 6, 14, "Unknown"},
        {"GenuineIntel", 15, 0, "INTEL Pentium-4"},
        {"GenuineIntel", 15, 1, "Unknown"},
        {"CyrixInstead", 99, 99, "Cyrix"},
        {"CentaurHauls", 6, 0, "Centaur"},
        {"GenuineIntex", 6, 6, "Unknown"},
    };
    for (const ModelCase& c : cases) {
        EXPECT_EQ(processorModelName(c.vendor, c.family, c.model), c.name)
            << c.vendor << " " << c.family << " " << c.model;
    }
}

// ---- Detection with a scripted processor ---------------------------------------------------

struct FakeProcessor {
    bool hasCpuid = true;
    std::map<uint32_t, CpuidResult> leaves;
    std::vector<int32_t> probed;
    int32_t faulting = 0;  // extension bits whose test instruction faults

    CpuidReader reader() {
        return [this](uint32_t leaf) -> std::optional<CpuidResult> {
            if (!hasCpuid) {
                return std::nullopt;
            }
            auto it = leaves.find(leaf);
            return it == leaves.end() ? CpuidResult{} : it->second;
        };
    }
    FeatureProbe probe() {
        return [this](int32_t bit) {
            probed.push_back(bit);
            return (faulting & bit) == 0;
        };
    }
};

CpuidResult vendorLeaf(const char (&vendor)[13]) {
    CpuidResult r;
    std::memcpy(&r.ebx, vendor, 4);
    std::memcpy(&r.edx, vendor + 4, 4);
    std::memcpy(&r.ecx, vendor + 8, 4);
    return r;
}

TEST(DetectProcessor, FillsRecordFromLeaves) {
    FakeProcessor cpu;
    cpu.leaves[0] = vendorLeaf("GenuineIntel");
    // Family 15, extended family 0, model 0, stepping 7; MMX, SSE, SSE2 and both ECX bits.
    cpu.leaves[1] = CpuidResult{0x00000F07u, 0, 0x101u, (1u << 23) | (1u << 25) | (1u << 26)};
    cpu.leaves[0x80000000u] = CpuidResult{0x80000004u, 0, 0, 0};
    cpu.leaves[0x80000001u] = CpuidResult{0, 0, 0, 1u << 31};
    cpu.faulting = kFeatureSse;  // reported, but the operating system does not enable it

    ProcessorInfo info;
    std::memset(&info, 0x55, sizeof info);
    const int32_t features = detectProcessor(info, cpu.reader(), cpu.probe());

    EXPECT_EQ(features, 0x3F);
    EXPECT_STREQ(info.vendor, "GenuineIntel");
    EXPECT_STREQ(info.modelName, "INTEL Pentium-4");
    EXPECT_EQ(info.family, 15);
    EXPECT_EQ(info.model, 0);
    EXPECT_EQ(info.stepping, 7);
    EXPECT_EQ(info.features, 0x3F);
    EXPECT_EQ(info.osSupport, 0x3F & ~kFeatureSse);
    EXPECT_EQ(info.checks, 0x3F);
    // Examined in the order MMX, 3DNow!, SSE, SSE2, then the two ECX bits.
    EXPECT_EQ(cpu.probed, (std::vector<int32_t>{kFeatureMmx, kFeature3dNow, kFeatureSse,
                                                kFeatureSse2, kFeatureSse3, kFeatureThermal2}));
}

TEST(DetectProcessor, ExtendedFamilyAndMissingExtendedLeaves) {
    FakeProcessor cpu;
    cpu.leaves[0] = vendorLeaf("AuthenticAMD");
    // Base family 15, extended family 8, model nibble 1 (extended model bits ignored).
    cpu.leaves[1] = CpuidResult{0x00870F12u, 0, 0, 1u << 23};
    // No extended leaves: 0x80000001 must not be believed even if it answers.
    cpu.leaves[0x80000000u] = CpuidResult{0x00000010u, 0, 0, 0};
    cpu.leaves[0x80000001u] = CpuidResult{0, 0, 0, 1u << 31};

    ProcessorInfo info{};
    EXPECT_EQ(detectProcessor(info, cpu.reader(), cpu.probe()), kFeatureMmx);
    EXPECT_EQ(info.family, 0x8F);
    EXPECT_EQ(info.model, 1);
    EXPECT_EQ(info.stepping, 2);
    EXPECT_STREQ(info.modelName, "Unknown");
    EXPECT_EQ(cpu.probed, std::vector<int32_t>{kFeatureMmx});
}

TEST(DetectProcessor, WithoutCpuidLeavesRecordUntouched) {
    FakeProcessor cpu;
    cpu.hasCpuid = false;
    ProcessorInfo info;
    std::memset(&info, 0x55, sizeof info);
    ProcessorInfo before = info;
    EXPECT_EQ(detectProcessor(info, cpu.reader(), cpu.probe()), 0);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    EXPECT_TRUE(cpu.probed.empty());
}

TEST(DetectProcessor, ThisProcessor) {
    ProcessorInfo info{};
    const int32_t features = detectProcessor(info);
    EXPECT_EQ(std::strlen(info.vendor), 12u);
    EXPECT_GT(std::strlen(info.modelName), 0u);
    EXPECT_EQ(info.checks, 0x3F);
    EXPECT_EQ(info.features, features);
    // Every x86-64 processor has SSE2 and every x86-64 system runs it.
    EXPECT_NE(features & kFeatureSse2, 0);
    EXPECT_NE(info.osSupport & kFeatureSse2, 0);
    EXPECT_EQ(info.osSupport & ~info.features, 0);
}

// ---- Illegal-instruction guard -----------------------------------------------------------

void illegalInstruction() {
    asm volatile("ud2");
}

void harmless() {}

int previousHandlerCalls = 0;
void countingHandler(int) {
    ++previousHandlerCalls;
}

TEST(GuardedInstruction, SurvivesFaultAndRestoresPreviousHandler) {
    struct sigaction mine {};
    mine.sa_handler = countingHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGILL, &mine, &saved), 0);

    EXPECT_FALSE(runGuardedInstruction(illegalInstruction));
    EXPECT_TRUE(runGuardedInstruction(harmless));
    EXPECT_FALSE(runGuardedInstruction(illegalInstruction));
    EXPECT_FALSE(runGuardedInstruction(nullptr));

    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGILL, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, countingHandler);
    EXPECT_EQ(previousHandlerCalls, 0);
    ASSERT_EQ(sigaction(SIGILL, &saved, nullptr), 0);
}

TEST(GuardedInstruction, ConcurrentCallersEachSeeTheirOwnFault) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 50; ++i) {
                const bool faults = (i + t) % 2 == 0;
                const bool ran = runGuardedInstruction(faults ? illegalInstruction : harmless);
                if (ran == faults) {
                    ++wrong[t];
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace tavrin::imaging
