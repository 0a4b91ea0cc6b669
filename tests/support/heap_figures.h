// The bytes the process holds on its heap right now, for tests that show
// memory stays flat over repeated work. Under a sanitizer its allocator
// counts them; otherwise the C library's allocator statistics do.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// g++ 12 ships the sanitizer runtimes, which define this, without the header
// that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#else
#include <malloc.h>
#endif

namespace tavrin::testing {

inline int64_t liveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 figures = mallinfo2();
    // Large blocks are mapped on their own and counted apart.
    return static_cast<int64_t>(figures.uordblks + figures.hblkhd);
#endif
}

}  // namespace tavrin::testing
