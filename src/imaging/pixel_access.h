// Little helpers shared by the pixel routines: 16-bit little-endian words in
// byte memory, and the walk over the rows of a routine's rectangle.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/pixel_routine.h"

namespace tavrin::imaging::detail {

static_assert(std::endian::native == std::endian::little,
              "pixel words are stored in the host's order");

inline uint16_t loadWord(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeWord(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}

inline uint8_t* pixelAt(uint8_t* base, uint32_t stride, int32_t row, int32_t column,
                        uint16_t bytesPerPixel) {
    return base + static_cast<size_t>(row) * stride + static_cast<size_t>(column) * bytesPerPixel;
}

inline const uint8_t* pixelAt(const uint8_t* base, uint32_t stride, int32_t row, int32_t column,
                              uint16_t bytesPerPixel) {
    return base + static_cast<size_t>(row) * stride + static_cast<size_t>(column) * bytesPerPixel;
}

enum class RowOrder { Same, Reversed };

// Calls rowFn(out, in, width) for each row of srcRect: destination row
// y + i from source row top + i, or bottom - 1 - i when reversed. Returns 0
// for missing memory or an empty rectangle, else 1.
template <typename RowFn>
int forEachRow(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
               uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
               uint32_t srcStride, RowOrder order, RowFn rowFn) {
    const int32_t width = srcRect.width();
    const int32_t height = srcRect.height();
    if (dst == nullptr || src == nullptr || width <= 0 || height <= 0) {
        return 0;
    }
    for (int32_t i = 0; i < height; ++i) {
        const int32_t sourceRow =
            order == RowOrder::Reversed ? srcRect.bottom - 1 - i : srcRect.top + i;
        rowFn(pixelAt(dst, dstStride, y + i, x, dstBytesPerPixel),
              pixelAt(src, srcStride, sourceRow, srcRect.left, srcBytesPerPixel), width);
    }
    return 1;
}

}  // namespace tavrin::imaging::detail
