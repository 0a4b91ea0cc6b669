/*
 * Both counters return the same monotonic millisecond count through one helper, so they always
 * agree and wrap together.
 */
#include "platform/core/clock.h"

#include <time.h>

namespace {

// Milliseconds since the system started, truncated to 32 bits.
DWORD millisecondsSinceBoot() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // The cast keeps only the low 32 bits, so the count wraps to 0 after 2^32 ms.
    return static_cast<DWORD>(ms);
}

}  // namespace

DWORD timeGetTime() {
    return millisecondsSinceBoot();
}

DWORD GetTickCount() {
    return millisecondsSinceBoot();
}
