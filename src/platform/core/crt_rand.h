// The C library's per-thread pseudo-random generator of the original
// platform, reproduced exactly: camera handles are minted from it, so a
// program sees the same sequence of handles on every platform.
#pragma once

namespace tavrin::platform {

// state = state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 0x7FFF.
// The state starts at 1 in every thread: the first draw is 41, then 18467.
int crtRand();

}  // namespace tavrin::platform
