// Window coordinates are 32-bit, and applications may give any 32-bit value
// for a position or a size. Edges and extents derived from them are formed in
// 64 bits and limited to the 32-bit range, so that a window near the end of
// the range keeps a defined, cut extent instead of wrapping round.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/win_types.h"

namespace tavrin::platform {

constexpr LONG limitedToLong(int64_t value) {
    return static_cast<LONG>(std::clamp<int64_t>(value, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

// An edge moved by offset: a position plus a size, a rectangle plus a frame.
constexpr LONG limitedSum(int64_t edge, int64_t offset) {
    return limitedToLong(edge + offset);
}

// The extent between two edges less what a frame takes from it on both
// sides, never negative.
constexpr LONG innerExtent(LONG low, LONG high, LONG frameLow, LONG frameHigh) {
    const int64_t extent = (int64_t{high} - low) - (int64_t{frameHigh} - frameLow);
    return limitedToLong(std::max<int64_t>(extent, 0));
}

}  // namespace tavrin::platform
