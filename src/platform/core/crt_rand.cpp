/*
 * Each thread has its own generator state, so draws on one thread never change another thread's
 * sequence.
 */
#include "platform/core/crt_rand.h"

#include <cstdint>

namespace tavrin::platform {

namespace {
thread_local uint32_t generatorState = 1;
}

int crtRand() {
    generatorState = generatorState * 214013u + 2531011u;
    return static_cast<int>((generatorState >> 16) & 0x7FFFu);
}

}  // namespace tavrin::platform
