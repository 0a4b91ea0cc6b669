// The preview scaler written the plain way: single-precision ratios and one
// multiplication per pixel, with nothing precomputed.
#pragma once

#include <cmath>
#include <cstdint>

namespace tavrin::display::reference {

// Source index of destination index i: trunc(i * (source / destination)),
// the ratio rounded to single precision, clamped to the source.
inline int32_t sourceIndex(int32_t i, int32_t sourceSize, int32_t destinationSize) {
    const float ratio = static_cast<float>(static_cast<double>(sourceSize) / destinationSize);
    double position = std::trunc(static_cast<double>(i) * ratio);
    if (position < 0) {
        position = 0;
    }
    if (position > sourceSize - 1) {
        position = sourceSize - 1;
    }
    return static_cast<int32_t>(position);
}

// Source memory row that destination memory row i takes (rows reversed).
inline int32_t sourceRow(int32_t i, int32_t sourceHeight, int32_t destinationHeight) {
    return sourceHeight - 1 - sourceIndex(i, sourceHeight, destinationHeight);
}

}  // namespace tavrin::display::reference
