// Processor identification for the session's processor information record, and the vector
// instruction set that the pixel routines with wider variants run (detectVectorLevel).
//
// The record is informational: nothing reads it to choose a routine. Detection reads the CPUID
// leaves, and for the vector level the XCR0 register (XGETBV, which CPUID's OSXSAVE bit
// allows), and nothing else. It never executes an instruction of an extension to see whether it
// faults: catching that fault would take a process-wide signal handler, which a library must
// not install while the application's other threads and libraries run. For the record's
// extensions nothing is lost by it on x86-64 Linux: the operating system always enables the
// MMX, SSE and SSE2 state, and an extension that CPUID reports is executable, so every
// extension the processor reports counts as supported by the operating system. The AVX state
// is different, and XCR0 says whether the operating system enabled it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tavrin::imaging {

// Extension bits of ProcessorInfo::features and ::osSupport.
enum ProcessorFeature : int32_t {
    kFeatureMmx = 0x01,        // CPUID 1 EDX bit 23
    kFeatureSse = 0x02,        // CPUID 1 EDX bit 25
    kFeatureSse2 = 0x04,       // CPUID 1 EDX bit 26
    kFeature3dNow = 0x08,      // CPUID 0x80000001 EDX bit 31
    kFeatureSse3 = 0x10,       // CPUID 1 ECX bit 0
    kFeatureThermal2 = 0x20,   // CPUID 1 ECX bit 8
    kFeaturesExamined = 0x3F,  // value of ProcessorInfo::checks
};

struct ProcessorInfo {
    char vendor[13];     // CPUID vendor string, NUL-terminated
    char modelName[30];  // from the model table, NUL-terminated
    int32_t family;
    int32_t model;
    int32_t stepping;
    int32_t features;   // extension bits the processor reports
    int32_t osSupport;  // of those, the ones the operating system lets run: all of them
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

// Fills info from this processor and returns the features bits. Without CPUID it returns 0
// and leaves info as it was. Thread-safe, and touches nothing of the process's state.
int32_t detectProcessor(ProcessorInfo& info);

// The same with the instruction supplied by the caller.
int32_t detectProcessor(ProcessorInfo& info, const CpuidReader& cpuid);

// CPUID of this processor.
std::optional<CpuidResult> readCpuid(uint32_t leaf);

// Vector instruction sets for the pixel routines, in order: a level includes those below it.
enum class VectorLevel {
    Baseline = 0,  // what the library is built for: x86-64-v2, 16-byte vectors (SSE4.2)
    Avx2 = 1,      // 32-byte vectors
};

// The extended control register XCR0: which register states the operating system saves.
using Xcr0Reader = std::function<uint64_t()>;

// The highest level that both the processor reports (CPUID leaf 7) and the operating system
// saves the registers of (XCR0, read only when CPUID reports OSXSAVE). Unlike the SSE state,
// the AVX registers are only usable where the operating system enables them.
VectorLevel detectVectorLevel();
VectorLevel detectVectorLevel(const CpuidReader& cpuid, const Xcr0Reader& xcr0);

// Model name for a 12-character vendor string, family and model; "Unknown" for a combination
// that the table does not list.
std::string_view processorModelName(std::string_view vendor, int32_t family, int32_t model);

}  // namespace tavrin::imaging
