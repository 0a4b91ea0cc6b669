// Pixel routines that move whole rows of a frame in place: spreading packed
// rows to the buffer's stride, and the vertical flip. Each allocates nothing
// and returns 1, or 0 for depths or sizes it cannot handle.
#pragma once

#include <cstdint>

#include "imaging/pixel_routine.h"

namespace tavrin::imaging {

// Row fix-ups, in place on the destination (source = destination).

// Packed rows of rect-width 1-byte samples at the start of the memory are moved
// to their places stride bytes apart; row 0 stays. Needs 1-byte pixels.
int spreadRows8(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
                uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                uint32_t srcStride, const void* user1, const void* user2);

// The same with 2-byte samples.
int spreadRows16(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
                 uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                 uint32_t srcStride, const void* user1, const void* user2);

// Exchanges memory rows y + i and y + height - 1 - i of the destination,
// min(dstStride, srcStride) bytes each; the middle row of an odd height
// stays. Any depth.
int flipVertical(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x, int32_t y,
                 uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel, uint32_t dstStride,
                 uint32_t srcStride, const void* user1, const void* user2);

}  // namespace tavrin::imaging
