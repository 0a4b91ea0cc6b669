/*
 * Identifies the processor from CPUID results and decides whether the AVX2 variants may run.
 * readCpuid runs the instruction itself. detectProcessor and detectVectorLevel take any reader,
 * and their one-argument and no-argument overloads pass readCpuid and a real XGETBV.
 * detectProcessor assembles the vendor string, feature bits, family, model and stepping in a local
 * record, looks up the model name in the table, and writes the caller's record only at the end.
 */
#include "imaging/cpu_features.h"

#include <cpuid.h>

#include <algorithm>
#include <cstring>

namespace tavrin::imaging {

namespace {

// ---- Model table ------------------------------------------------------------------------

struct ModelEntry {
    // A field of -1 matches any value. Models match the inclusive range modelFrom to modelTo.
    std::string_view vendor;
    int32_t family;     // -1: any
    int32_t modelFrom;  // -1: any
    int32_t modelTo;
    std::string_view name;
};

// The first matching entry wins, so a wildcard entry placed above narrower ones for the same
// vendor would hide them.
constexpr ModelEntry kModels[] = {
    {"AuthenticAMD", 4, -1, -1, "AMD Am486"},
    {"AuthenticAMD", 5, 0, 3, "AMD K5"},
    {"AuthenticAMD", 5, 6, 7, "AMD K6"},
    {"AuthenticAMD", 5, 8, 8, "AMD K6-2"},
    {"AuthenticAMD", 5, 9, 15, "AMD K6-3"},
    {"AuthenticAMD", 6, -1, -1, "AMD ATHLON"},
    {"GenuineIntel", 4, 0, 1, "INTEL 486DX"},
    {"GenuineIntel", 4, 2, 2, "INTEL 486SX"},
    {"GenuineIntel", 4, 3, 3, "INTEL 486DX2"},
    {"GenuineIntel", 4, 4, 4, "INTEL 486SL"},
    {"GenuineIntel", 4, 5, 5, "INTEL 486SX2"},
    {"GenuineIntel", 4, 7, 7, "INTEL 486DX2E"},
    {"GenuineIntel", 4, 8, 8, "INTEL 486DX4"},
    {"GenuineIntel", 5, 1, 3, "INTEL Pentium"},
    {"GenuineIntel", 5, 4, 4, "INTEL Pentium-MMX"},
    {"GenuineIntel", 6, 1, 1, "INTEL Pentium-Pro"},
    {"GenuineIntel", 6, 3, 3, "INTEL Pentium-II"},
    {"GenuineIntel", 6, 5, 5, "INTEL Pentium-II"},
    {"GenuineIntel", 6, 6, 6, "INTEL Celeron"},
    {"GenuineIntel", 6, 7, 8, "INTEL Pentium-III"},
    {"GenuineIntel", 6, 10, 10, "INTEL Pentium-III"},
    {"GenuineIntel", 15, 0, 0, "INTEL Pentium-4"},
    {"CyrixInstead", -1, -1, -1, "Cyrix"},
    {"CentaurHauls", -1, -1, -1, "Centaur"},
};

// Copies at most size - 1 bytes and always terminates. The size must be at least 1.
void copyName(char* dst, size_t size, std::string_view name) {
    const size_t n = std::min(name.size(), size - 1);
    std::memcpy(dst, name.data(), n);
    dst[n] = '\0';
}

}  // namespace

std::optional<CpuidResult> readCpuid(uint32_t leaf) {
    // __get_cpuid_max reports 0 on a processor without CPUID.
    const uint32_t base = leaf & 0x80000000u;
    // Reports the highest leaf of the range the leaf belongs to: 0 for the standard leaves,
    // 0x80000000 for the extended ones.
    const uint32_t max = __get_cpuid_max(base, nullptr);
    // Only the standard range is taken as proof that CPUID is absent.
    if (max == 0 && base == 0) {
        return std::nullopt;
    }
    CpuidResult r;
    if (base != 0 && leaf > max) {
        // An extended leaf beyond the maximum reads as zeros, as an absent one would.
        return r;
    }
    // Subleaf 0 for the leaves that have subleaves (leaf 7).
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

VectorLevel detectVectorLevel() {
    // XGETBV with ECX 0 returns XCR0 split across EDX (high) and EAX (low).
    return detectVectorLevel(readCpuid, [] {
        uint32_t low = 0;
        uint32_t high = 0;
        asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return (uint64_t{high} << 32) | low;
    });
}

VectorLevel detectVectorLevel(const CpuidReader& cpuid, const Xcr0Reader& xcr0) {
    const std::optional<CpuidResult> leaf0 = cpuid(0);
    // Leaf 7 must exist, so the maximum standard leaf must be at least 7.
    if (!leaf0 || leaf0->eax < 7) {
        return VectorLevel::Baseline;
    }
    auto bit = [](uint32_t word, int index) { return ((word >> index) & 1u) != 0; };
    const CpuidResult leaf1 = cpuid(1).value_or(CpuidResult{});
    // OSXSAVE (the operating system uses XSAVE, and XGETBV may run) and AVX.
    if (!bit(leaf1.ecx, 27) || !bit(leaf1.ecx, 28)) {
        return VectorLevel::Baseline;
    }
    // Bits 1 and 2 must both be set.
    constexpr uint64_t kVectorState = 0x6;  // the SSE and AVX registers
    if ((xcr0() & kVectorState) != kVectorState) {
        return VectorLevel::Baseline;
    }
    const CpuidResult leaf7 = cpuid(7).value_or(CpuidResult{});
    // Leaf 7, subleaf 0, EBX bit 5 is AVX2.
    return bit(leaf7.ebx, 5) ? VectorLevel::Avx2 : VectorLevel::Baseline;
}

// For example, vendor "AuthenticAMD", family 5, model 8 gives "AMD K6-2". Model 4 lies outside the
// K5 range (0 to 3) and the K6 range (6 to 7), so it gives "Unknown".
std::string_view processorModelName(std::string_view vendor, int32_t family, int32_t model) {
    for (const ModelEntry& entry : kModels) {
        if (entry.vendor != vendor) {
            continue;
        }
        if (entry.family != -1 && entry.family != family) {
            continue;
        }
        if (entry.modelFrom != -1 && (model < entry.modelFrom || model > entry.modelTo)) {
            continue;
        }
        return entry.name;
    }
    return "Unknown";
}

int32_t detectProcessor(ProcessorInfo& info) {
    return detectProcessor(info, readCpuid);
}

int32_t detectProcessor(ProcessorInfo& info, const CpuidReader& cpuid) {
    const std::optional<CpuidResult> leaf0 = cpuid(0);
    if (!leaf0) {
        return 0;
    }
    const CpuidResult leaf1 = cpuid(1).value_or(CpuidResult{});
    // EAX of leaf 0x80000000 is the highest extended leaf. Leaf 0x80000001 is read only if it
    // exists.
    const CpuidResult extendedMax = cpuid(0x80000000u).value_or(CpuidResult{});
    uint32_t extendedEdx = 0;
    if (extendedMax.eax >= 0x80000000u) {
        extendedEdx = cpuid(0x80000001u).value_or(CpuidResult{}).edx;
    }

    ProcessorInfo filled{};
    // The vendor string is laid out in the order EBX, EDX, ECX.
    std::memcpy(filled.vendor, &leaf0->ebx, 4);
    std::memcpy(filled.vendor + 4, &leaf0->edx, 4);
    std::memcpy(filled.vendor + 8, &leaf0->ecx, 4);
    filled.vendor[12] = '\0';

    struct Check {
        int32_t bit;
        bool detected;
    };
    auto bit = [](uint32_t word, int index) { return ((word >> index) & 1u) != 0; };
    const Check checks[] = {
        {kFeatureMmx, bit(leaf1.edx, 23)}, {kFeature3dNow, bit(extendedEdx, 31)},
        {kFeatureSse, bit(leaf1.edx, 25)}, {kFeatureSse2, bit(leaf1.edx, 26)},
        {kFeatureSse3, bit(leaf1.ecx, 0)}, {kFeatureThermal2, bit(leaf1.ecx, 8)},
    };
    for (const Check& check : checks) {
        if (check.detected) {
            filled.features |= check.bit;
        }
    }
    // The operating system runs every extension the processor reports (see the header).
    filled.osSupport = filled.features;

    const uint32_t signature = leaf1.eax;
    // Family is bits 8 to 11. When it is 15, bits 20 to 27 are shifted in above it. For example,
    // extended family 0 keeps 15, which matches the Pentium-4 entry, and extended family 1 gives
    // 31.
    filled.family = static_cast<int32_t>((signature >> 8) & 0xF);
    if (filled.family == 15) {
        filled.family = static_cast<int32_t>((((signature >> 20) & 0xFF) << 4) | 15);
    }
    // Model is bits 4 to 7 and stepping is bits 0 to 3.
    filled.model = static_cast<int32_t>((signature >> 4) & 0xF);
    filled.stepping = static_cast<int32_t>(signature & 0xF);
    copyName(filled.modelName, sizeof(filled.modelName),
             processorModelName(std::string_view(filled.vendor, 12), filled.family, filled.model));
    filled.checks = kFeaturesExamined;
    // Assigned only here, so a return before this point leaves info as it was.
    info = filled;
    return filled.features;
}

}  // namespace tavrin::imaging
