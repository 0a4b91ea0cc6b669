// The two argument lists of a pixel routine, the functions that ApplyRoutine
// and ApplyScaled run over image buffers.
//
// A routine sees pixel memory, rectangles, bytes per pixel and strides only:
// nothing of the bitmap objects behind the buffers. Row 0 of the memory is
// the top row of the picture.
#pragma once

#include <cstdint>

namespace tavrin::imaging {

// Half-open rectangle: columns left to right - 1, rows top to bottom - 1.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const PixelRect&) const = default;
};

// Routine run by ApplyRoutine. It reads the source rectangle (memory rows,
// already clipped to both buffers) and writes a rectangle of the same size
// whose top-left corner is (x, y) in the destination. dst and src are the
// first bytes of the two buffers' pixel memory; they are the same buffer for
// routines that work in place. user1 usually points to the routine's
// parameter record. Returns 1 (or a measured value); 0 when it refuses the
// depths it was given, without touching anything.
using PixelRoutine = int (*)(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                             int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                             uint32_t dstStride, uint32_t srcStride, const void* user1,
                             const void* user2);

// Routine run by ApplyScaled: both rectangles as given (inside their
// buffers), plus the sizes of both buffers.
using ScaledPixelRoutine = int (*)(uint8_t* dst, const uint8_t* src, const PixelRect& dstRect,
                                   const PixelRect& srcRect, int32_t dstWidth, int32_t dstHeight,
                                   int32_t srcWidth, int32_t srcHeight, uint16_t dstBytesPerPixel,
                                   uint16_t srcBytesPerPixel, uint32_t dstStride,
                                   uint32_t srcStride, const void* user1, const void* user2);

}  // namespace tavrin::imaging
