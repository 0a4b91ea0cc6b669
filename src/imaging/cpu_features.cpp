#include "imaging/cpu_features.h"

#include <cpuid.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace tavrin::imaging {

namespace {

// ---- Illegal-instruction guard ------------------------------------------------------------

// One guarded run at a time: the handler and the jump buffer are process-wide.
std::mutex guardMutex;
sigjmp_buf guardJump;
std::atomic<pid_t> guardThread{0};
struct sigaction previousAction;

void onIllegalInstruction(int signal, siginfo_t* info, void* context) {
    if (guardThread.load(std::memory_order_relaxed) == gettid()) {
        siglongjmp(guardJump, 1);
    }
    // A fault in another thread is not ours: hand it to the handler that was there before.
    // Returning re-executes the instruction, which then meets that handler.
    if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    sigaction(SIGILL, &previousAction, nullptr);
}

// ---- Test instructions ----------------------------------------------------------------

void testMmx() {
    asm volatile("pxor %%mm0, %%mm0\n\temms" ::: "mm0");
}

void testSse() {
    asm volatile("xorps %%xmm0, %%xmm0" ::: "xmm0");
}

void testSse2() {
    asm volatile("xorpd %%xmm0, %%xmm0" ::: "xmm0");
}

void test3dNow() {
    asm volatile("pfrcp %%mm0, %%mm0\n\temms" ::: "mm0");
}

// ---- Model table ------------------------------------------------------------------------

struct ModelEntry {
    std::string_view vendor;
    int32_t family;     // -1: any
    int32_t modelFrom;  // -1: any
    int32_t modelTo;
    std::string_view name;
};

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

void copyName(char* dst, size_t size, std::string_view name) {
    const size_t n = std::min(name.size(), size - 1);
    std::memcpy(dst, name.data(), n);
    dst[n] = '\0';
}

}  // namespace

bool runGuardedInstruction(void (*code)()) {
    if (code == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(guardMutex);
    // The previous action is read before ours is installed, so that a fault of another thread
    // meeting our handler always finds it complete.
    if (sigaction(SIGILL, nullptr, &previousAction) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_sigaction = onIllegalInstruction;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGILL, &action, nullptr) != 0) {
        return false;
    }
    guardThread.store(gettid(), std::memory_order_relaxed);
    // volatile: the value must survive the jump back from the handler.
    volatile bool ran = false;
    if (sigsetjmp(guardJump, 1) == 0) {
        code();
        ran = true;
    }
    guardThread.store(0, std::memory_order_relaxed);
    sigaction(SIGILL, &previousAction, nullptr);
    return ran;
}

std::optional<CpuidResult> readCpuid(uint32_t leaf) {
    // __get_cpuid_max reports 0 on a processor without CPUID.
    const uint32_t base = leaf & 0x80000000u;
    const uint32_t max = __get_cpuid_max(base, nullptr);
    if (max == 0 && base == 0) {
        return std::nullopt;
    }
    CpuidResult r;
    if (base != 0 && leaf > max) {
        // An extended leaf beyond the maximum reads as zeros, as an absent one would.
        return r;
    }
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

bool probeFeature(int32_t feature) {
    switch (feature) {
        case kFeatureMmx:
            return runGuardedInstruction(testMmx);
        case kFeatureSse:
            return runGuardedInstruction(testSse);
        case kFeatureSse2:
            return runGuardedInstruction(testSse2);
        case kFeature3dNow:
            return runGuardedInstruction(test3dNow);
        case kFeatureSse3:
        case kFeatureThermal2:
            return true;
        default:
            return false;
    }
}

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
    return detectProcessor(info, readCpuid, probeFeature);
}

int32_t detectProcessor(ProcessorInfo& info, const CpuidReader& cpuid, const FeatureProbe& probe) {
    const std::optional<CpuidResult> leaf0 = cpuid(0);
    if (!leaf0) {
        return 0;
    }
    const CpuidResult leaf1 = cpuid(1).value_or(CpuidResult{});
    const CpuidResult extendedMax = cpuid(0x80000000u).value_or(CpuidResult{});
    uint32_t extendedEdx = 0;
    if (extendedMax.eax >= 0x80000000u) {
        extendedEdx = cpuid(0x80000001u).value_or(CpuidResult{}).edx;
    }

    ProcessorInfo filled{};
    std::memcpy(filled.vendor, &leaf0->ebx, 4);
    std::memcpy(filled.vendor + 4, &leaf0->edx, 4);
    std::memcpy(filled.vendor + 8, &leaf0->ecx, 4);
    filled.vendor[12] = '\0';

    struct Check {
        int32_t bit;
        bool detected;
    };
    auto bit = [](uint32_t word, int index) { return ((word >> index) & 1u) != 0; };
    // In the order the extensions are examined.
    const Check checks[] = {
        {kFeatureMmx, bit(leaf1.edx, 23)}, {kFeature3dNow, bit(extendedEdx, 31)},
        {kFeatureSse, bit(leaf1.edx, 25)}, {kFeatureSse2, bit(leaf1.edx, 26)},
        {kFeatureSse3, bit(leaf1.ecx, 0)}, {kFeatureThermal2, bit(leaf1.ecx, 8)},
    };
    for (const Check& check : checks) {
        if (!check.detected) {
            continue;
        }
        filled.features |= check.bit;
        if (probe(check.bit)) {
            filled.osSupport |= check.bit;
        }
    }

    const uint32_t signature = leaf1.eax;
    filled.family = static_cast<int32_t>((signature >> 8) & 0xF);
    if (filled.family == 15) {
        filled.family = static_cast<int32_t>((((signature >> 20) & 0xFF) << 4) | 15);
    }
    filled.model = static_cast<int32_t>((signature >> 4) & 0xF);
    filled.stepping = static_cast<int32_t>(signature & 0xF);
    copyName(filled.modelName, sizeof(filled.modelName),
             processorModelName(std::string_view(filled.vendor, 12), filled.family, filled.model));
    filled.checks = kFeaturesExamined;
    info = filled;
    return filled.features;
}

}  // namespace tavrin::imaging
