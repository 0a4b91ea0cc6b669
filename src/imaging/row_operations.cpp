/*
 * Moves whole rows of the destination in place, and the source pointer is never read. spreadRows8
 * and spreadRows16 differ only in the pixel size they require, both passing it to spreadRows.
 * flipVertical mirrors the rows of a band that starts at destination row y.
 */
#include "imaging/row_operations.h"

#include <algorithm>
#include <cstring>

namespace tavrin::imaging {

namespace {

// Rows of rowBytes packed at the start of memory, moved to stride bytes
// apart. The last row moves first so that no row is overwritten before it
// has moved; memmove copies each row whole, overlap included.
int spreadRows(uint8_t* memory, const PixelRect& rect, uint16_t bytesPerPixel,
               uint16_t wantBytesPerPixel, uint32_t stride) {
    const int32_t width = rect.width();
    const int32_t height = rect.height();
    if (memory == nullptr || bytesPerPixel != wantBytesPerPixel || width <= 0 || height <= 0) {
        return 0;
    }
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    if (stride < rowBytes) {
        return 0;
    }
    // Example: width 3, 1-byte pixels, stride 4, height 3. Row 2 moves from byte 6 to byte 8, then
    // row 1 from byte 3 to byte 4. Moving row 1 first would write bytes 4..6 and destroy byte 6 of
    // row 2 before it moved.
    for (int32_t r = height - 1; r > 0; --r) {
        std::memmove(memory + static_cast<size_t>(r) * stride, memory + r * rowBytes, rowBytes);
    }
    return 1;
}

}  // namespace

int spreadRows8(uint8_t* dst, const uint8_t*, const PixelRect& srcRect, int32_t, int32_t,
                uint16_t dstBytesPerPixel, uint16_t, uint32_t dstStride, uint32_t, const void*,
                const void*) {
    return spreadRows(dst, srcRect, dstBytesPerPixel, 1, dstStride);
}

int spreadRows16(uint8_t* dst, const uint8_t*, const PixelRect& srcRect, int32_t, int32_t,
                 uint16_t dstBytesPerPixel, uint16_t, uint32_t dstStride, uint32_t, const void*,
                 const void*) {
    return spreadRows(dst, srcRect, dstBytesPerPixel, 2, dstStride);
}

int flipVertical(uint8_t* dst, const uint8_t*, const PixelRect& srcRect, int32_t, int32_t y,
                 uint16_t, uint16_t, uint32_t dstStride, uint32_t srcStride, const void*,
                 const void*) {
    const int32_t height = srcRect.height();
    if (dst == nullptr || height <= 0 || srcRect.width() <= 0) {
        return 0;
    }
    // Each swap covers a full stride span, padding included, not just the rectangle's width. x and
    // srcRect.left play no part in it.
    const size_t bytes = std::min(dstStride, srcStride);
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* top = dst + static_cast<size_t>(y + i) * dstStride;
        uint8_t* bottom = dst + static_cast<size_t>(y + height - 1 - i) * dstStride;
        std::swap_ranges(top, top + bytes, bottom);
    }
    return 1;
}

}  // namespace tavrin::imaging
