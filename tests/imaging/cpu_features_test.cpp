/*
 * Tests processor identification: the name table keyed by vendor string, family and model,
 * detection that fills a ProcessorInfo from CPUID leaves, the choice of vector level from CPUID
 * and XCR0, and that detection leaves the SIGILL handler in place. FakeProcessor answers CPUID
 * leaves from a map, giving zeroed registers for absent leaves and no answer when CPUID is off, so
 * detection runs on exact register values. Two tests run the real detection on the host instead.
 */
#include "imaging/cpu_features.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <map>
#include <string>

#include "support/signal_disposition.h"

namespace tavrin::imaging {
namespace {

// ---- Model table ------------------------------------------------------------------------

struct ModelCase {
    const char* vendor;
    int family;
    int model;
    const char* name;
};

// Unlisted family and model pairs give "Unknown", two vendor strings are named whatever the family
// and model, and a vendor string one letter off gives "Unknown".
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
    // When false, every read returns no result, as on a processor without CPUID.
    bool hasCpuid = true;
    std::map<uint32_t, CpuidResult> leaves;

    // The reader captures this, so the FakeProcessor must outlive every call made through it.
    CpuidReader reader() {
        return [this](uint32_t leaf) -> std::optional<CpuidResult> {
            if (!hasCpuid) {
                return std::nullopt;
            }
            auto it = leaves.find(leaf);
            // Leaves missing from the map read as all-zero registers, so no feature bit is set.
            return it == leaves.end() ? CpuidResult{} : it->second;
        };
    }
};

// Copies the 12 vendor characters into EBX, EDX and ECX in that order, four each; the terminating
// null of the 13-byte array is not copied.
CpuidResult vendorLeaf(const char (&vendor)[13]) {
    CpuidResult r;
    std::memcpy(&r.ebx, vendor, 4);
    std::memcpy(&r.edx, vendor + 4, 4);
    std::memcpy(&r.ecx, vendor + 8, 4);
    return r;
}

// Leaf 1 EAX 0xF07 gives family 15, model 0, stepping 7; ECX bits 0 and 8, EDX bits 23, 25 and 26
// and bit 31 of the extended EDX make all six features, 0x3F.
TEST(DetectProcessor, FillsRecordFromLeaves) {
    FakeProcessor cpu;
    cpu.leaves[0] = vendorLeaf("GenuineIntel");
    // Family 15, extended family 0, model 0, stepping 7; MMX, SSE, SSE2 and both ECX bits.
    cpu.leaves[1] = CpuidResult{0x00000F07u, 0, 0x101u, (1u << 23) | (1u << 25) | (1u << 26)};
    cpu.leaves[0x80000000u] = CpuidResult{0x80000004u, 0, 0, 0};
    cpu.leaves[0x80000001u] = CpuidResult{0, 0, 0, 1u << 31};

    ProcessorInfo info;
    // Filling the record with 0x55 shows every checked field was written by detection.
    std::memset(&info, 0x55, sizeof info);
    const int32_t features = detectProcessor(info, cpu.reader());

    EXPECT_EQ(features, 0x3F);
    EXPECT_STREQ(info.vendor, "GenuineIntel");
    EXPECT_STREQ(info.modelName, "INTEL Pentium-4");
    EXPECT_EQ(info.family, 15);
    EXPECT_EQ(info.model, 0);
    EXPECT_EQ(info.stepping, 7);
    EXPECT_EQ(info.features, 0x3F);
    EXPECT_EQ(info.osSupport, 0x3F);
    EXPECT_EQ(info.checks, 0x3F);
}

// Each extension bit comes from its own CPUID bit, and the operating system
// counts as supporting exactly the extensions the processor reports.
TEST(DetectProcessor, EachFeatureBitAndItsOperatingSystemSupport) {
    struct Case {
        int32_t feature;
        uint32_t leaf1Ecx;
        uint32_t leaf1Edx;
        uint32_t extendedEdx;
    };
    // The last case sets every bit except the six feature bits, so no other bit may leak into the
    // result.
    const Case cases[] = {
        {kFeatureMmx, 0, 1u << 23, 0},
        {kFeatureSse, 0, 1u << 25, 0},
        {kFeatureSse2, 0, 1u << 26, 0},
        {kFeature3dNow, 0, 0, 1u << 31},
        {kFeatureSse3, 1u << 0, 0, 0},
        {kFeatureThermal2, 1u << 8, 0, 0},
        {0, ~0x101u, ~((1u << 23) | (1u << 25) | (1u << 26)), ~(1u << 31)},
    };
    for (const Case& c : cases) {
        FakeProcessor cpu;
        cpu.leaves[0] = vendorLeaf("AuthenticAMD");
        // EAX 0x612 gives family 6, model 1, stepping 2.
        cpu.leaves[1] = CpuidResult{0x00000612u, 0, c.leaf1Ecx, c.leaf1Edx};
        cpu.leaves[0x80000000u] = CpuidResult{0x80000001u, 0, 0, 0};
        cpu.leaves[0x80000001u] = CpuidResult{0, 0, 0, c.extendedEdx};
        ProcessorInfo info{};
        EXPECT_EQ(detectProcessor(info, cpu.reader()), c.feature) << c.feature;
        EXPECT_EQ(info.features, c.feature);
        EXPECT_EQ(info.osSupport, c.feature);
        // checks matches kFeaturesExamined whichever features are present.
        EXPECT_EQ(info.checks, kFeaturesExamined);
    }
}

TEST(DetectProcessor, ExtendedFamilyAndMissingExtendedLeaves) {
    FakeProcessor cpu;
    cpu.leaves[0] = vendorLeaf("AuthenticAMD");
    // Base family 15, extended family 8, model nibble 1 (extended model bits ignored).
    cpu.leaves[1] = CpuidResult{0x00870F12u, 0, 0, 1u << 23};
    // No extended leaves: 0x80000001 must not be believed even if it answers.
    cpu.leaves[0x80000000u] = CpuidResult{0x00000010u, 0, 0, 0};
    cpu.leaves[0x80000001u] = CpuidResult{0, 0, 0, 1u << 31};

    // EAX 0x00870F12 gives model 1 and stepping 2 from its low byte, and extended family 8 is
    // combined with base family 15 as 0x8F.
    ProcessorInfo info{};
    EXPECT_EQ(detectProcessor(info, cpu.reader()), kFeatureMmx);
    EXPECT_EQ(info.family, 0x8F);
    EXPECT_EQ(info.model, 1);
    EXPECT_EQ(info.stepping, 2);
    EXPECT_STREQ(info.modelName, "Unknown");
    EXPECT_EQ(info.osSupport, kFeatureMmx);
}

// The whole 0x55-filled record is compared byte for byte with a copy, so without CPUID detection
// writes nothing and returns 0.
TEST(DetectProcessor, WithoutCpuidLeavesRecordUntouched) {
    FakeProcessor cpu;
    cpu.hasCpuid = false;
    ProcessorInfo info;
    std::memset(&info, 0x55, sizeof info);
    ProcessorInfo before = info;
    EXPECT_EQ(detectProcessor(info, cpu.reader()), 0);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

// Runs on the host, so only what every x86-64 machine shares is checked: a 12-character vendor
// string, some model name, all six checks and SSE2.
TEST(DetectProcessor, ThisProcessor) {
    ProcessorInfo info{};
    const int32_t features = detectProcessor(info);
    EXPECT_EQ(std::strlen(info.vendor), 12u);
    EXPECT_GT(std::strlen(info.modelName), 0u);
    EXPECT_EQ(info.checks, 0x3F);
    EXPECT_EQ(info.features, features);
    // Every x86-64 processor has SSE2 and every x86-64 system runs it.
    EXPECT_NE(features & kFeatureSse2, 0);
    EXPECT_EQ(info.osSupport, info.features);
}

// ---- Vector level ------------------------------------------------------------------------

// AVX2 needs all of: CPUID leaf 7 present with its AVX2 bit, OSXSAVE and AVX
// in leaf 1, and the SSE and AVX register states enabled in XCR0. Each case
// takes one of them away; XCR0 must not be read without OSXSAVE.
TEST(DetectVectorLevel, NeedsTheProcessorAndTheOperatingSystem) {
    // Bits 27 and 28 of leaf 1 ECX and bit 5 of leaf 7 EBX.
    constexpr uint32_t kOsxsave = 1u << 27;
    constexpr uint32_t kAvx = 1u << 28;
    constexpr uint32_t kAvx2 = 1u << 5;
    struct Case {
        const char* what;
        uint32_t maxLeaf;
        uint32_t leaf1Ecx;
        uint32_t leaf7Ebx;
        uint64_t xcr0;
        VectorLevel expected;
    };
    // XCR0 0x7 sets bits 0 to 2; 0x3 clears bit 2, the AVX state, and 0x5 clears bit 1, the SSE
    // state, while 0xE7 shows extra state bits do not prevent AVX2.
    const Case cases[] = {
        {"everything", 7, kOsxsave | kAvx, kAvx2, 0x7, VectorLevel::Avx2},
        {"AVX-512 state too", 0xD, kOsxsave | kAvx, ~0u, 0xE7, VectorLevel::Avx2},
        {"no leaf 7", 6, kOsxsave | kAvx, kAvx2, 0x7, VectorLevel::Baseline},
        {"no AVX2 bit", 7, kOsxsave | kAvx, ~kAvx2, 0x7, VectorLevel::Baseline},
        {"no AVX", 7, kOsxsave, kAvx2, 0x7, VectorLevel::Baseline},
        {"no OSXSAVE", 7, kAvx, kAvx2, 0x7, VectorLevel::Baseline},
        {"AVX state off", 7, kOsxsave | kAvx, kAvx2, 0x3, VectorLevel::Baseline},
        {"SSE state off", 7, kOsxsave | kAvx, kAvx2, 0x5, VectorLevel::Baseline},
    };
    for (const Case& c : cases) {
        FakeProcessor cpu;
        cpu.leaves[0] = vendorLeaf("GenuineIntel");
        // Leaf 0 EAX is the highest standard leaf, so 6 hides leaf 7 even though the map answers
        // it.
        cpu.leaves[0].eax = c.maxLeaf;
        cpu.leaves[1] = CpuidResult{0x000906EAu, 0, c.leaf1Ecx, 0};
        cpu.leaves[7] = CpuidResult{0, c.leaf7Ebx, 0, 0};
        // Records whether the XCR0 callback ran, so the cases without OSXSAVE can check it never
        // did.
        bool read = false;
        const VectorLevel level = detectVectorLevel(cpu.reader(), [&] {
            read = true;
            return c.xcr0;
        });
        EXPECT_EQ(level, c.expected) << c.what;
        if ((c.leaf1Ecx & kOsxsave) == 0) {
            EXPECT_FALSE(read) << c.what;
        }
    }
}

TEST(DetectVectorLevel, WithoutCpuidIsTheBaseline) {
    FakeProcessor cpu;
    cpu.hasCpuid = false;
    // Even an XCR0 value that enables both states gives the baseline when CPUID is unavailable.
    EXPECT_EQ(detectVectorLevel(cpu.reader(), [] { return uint64_t{0x7}; }), VectorLevel::Baseline);
}

// ---- Process-wide state ------------------------------------------------------------------

void applicationHandler(int, siginfo_t*, void*) {}

// The application's handler for illegal instructions stays installed the
// whole time, not only before and after: another thread's fault during a
// detection must still reach it.
TEST(DetectProcessor, LeavesTheIllegalInstructionHandlerAlone) {
    // Installs applicationHandler for SIGILL for the test's scope; comparing dispositionChanges as
    // well as the final disposition is what catches a handler swapped out and restored during
    // detection.
    tavrin::testing::ApplicationHandler mine(SIGILL, applicationHandler);
    const tavrin::testing::Disposition before = tavrin::testing::Disposition::of(SIGILL);
    ASSERT_EQ(before.handler, reinterpret_cast<void*>(applicationHandler));
    const long changes = tavrin::testing::dispositionChanges(SIGILL);
    ProcessorInfo info{};
    detectProcessor(info);
    EXPECT_EQ(tavrin::testing::dispositionChanges(SIGILL), changes);
    EXPECT_EQ(tavrin::testing::Disposition::of(SIGILL), before);
}

}  // namespace
}  // namespace tavrin::imaging
