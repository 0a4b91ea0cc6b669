// Processor identification for the session's processor information record.
//
// The record is informational: every pixel routine has one plain form, none is chosen by
// processor. Detection reads the CPUID leaves and, for each instruction-set extension the
// processor reports, runs one instruction of it under a guard against an illegal-instruction
// fault to find out whether the operating system lets it run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tavrin::imaging {

// Extension bits of ProcessorInfo::features and ::osSupport.
enum ProcessorFeature : int32_t {
    kFeatureMmx = 0x01,
    kFeatureSse = 0x02,
    kFeatureSse2 = 0x04,
    kFeature3dNow = 0x08,
    kFeatureSse3 = 0x10,       // CPUID 1 ECX bit 0; no test instruction
    kFeatureThermal2 = 0x20,   // CPUID 1 ECX bit 8; no test instruction
    kFeaturesExamined = 0x3F,  // value of ProcessorInfo::checks
};

struct ProcessorInfo {
    char vendor[13];     // CPUID vendor string, NUL-terminated
    char modelName[30];  // from the model table, NUL-terminated
    int32_t family;
    int32_t model;
    int32_t stepping;
    int32_t features;   // extension bits the processor reports
    int32_t osSupport;  // of those, the ones whose test instruction ran
    int32_t checks;     // kFeaturesExamined once filled
};

struct CpuidResult {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// Executes CPUID for a leaf; nothing when the processor has no CPUID instruction.
using CpuidReader = std::function<std::optional<CpuidResult>(uint32_t leaf)>;
// Runs the test instruction of one extension bit; true when it ran without a fault.
using FeatureProbe = std::function<bool(int32_t feature)>;

// Fills info from this processor and returns the features bits. Without CPUID it returns 0
// and leaves info as it was. Thread-safe.
int32_t detectProcessor(ProcessorInfo& info);

// The same with the instruction and the probes supplied by the caller.
int32_t detectProcessor(ProcessorInfo& info, const CpuidReader& cpuid, const FeatureProbe& probe);

// CPUID of this processor, and the real test instructions (MMX: pxor + emms; SSE: xorps;
// SSE2: xorpd; 3DNow!: pfrcp + emms; the two ECX bits count as supported).
std::optional<CpuidResult> readCpuid(uint32_t leaf);
bool probeFeature(int32_t feature);

// Runs code with a handler for the illegal-instruction signal installed; returns false when the
// code faulted (execution resumes here), true otherwise. The previous handler is restored
// afterwards. Calls are serialised, so concurrent callers never share the guard. The code must
// not hold locks or resources that the jump out of a fault would leave behind.
bool runGuardedInstruction(void (*code)());

// Model name for a 12-character vendor string, family and model; "Unknown" for a combination
// that the table does not list.
std::string_view processorModelName(std::string_view vendor, int32_t family, int32_t model);

}  // namespace tavrin::imaging
