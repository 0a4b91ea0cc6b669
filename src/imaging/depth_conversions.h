// Pixel routines that convert a frame between depths, channel orders and row
// orders, for the preview, the recorder and the still-image writers. Each
// checks the bytes per pixel it was given (as named by its function) and
// returns 0 without writing when they do not fit, else 1. Multi-byte samples
// are little-endian words. The conversions are routine constants: all of
// them are one routine shape run with different row functions.
#pragma once

#include <cstdint>

#include "imaging/pixel_routine.h"

namespace tavrin::imaging {

// Depth and order conversions. "Reversed" members fill destination row
// y + i from source row bottom - 1 - i; the others keep the row order.
// Reducing a 10-bit word v to 8 bits gives (v >> 2) & 255.

// 24 -> 8: (59 G + 30 R + 11 B) / 100, clamped to 255.
extern const PixelRoutine lumaFrom24;

// 32 -> 24: bytes 0 to 2 of each pixel.
extern const PixelRoutine convert32To24;

// 16 -> 8: each word reduced to 8 bits.
extern const PixelRoutine convert16To8;

// 16 -> 8, rows reversed.
extern const PixelRoutine convert16To8Reversed;

// 48 or 64 -> 24: words 0 to 2 reduced to 8 bits.
extern const PixelRoutine convert48Or64To24;

// 48 or 64 -> 24, rows reversed.
extern const PixelRoutine convert48Or64To24Reversed;

// 24 -> 24: B, G, R copied, rows reversed.
extern const PixelRoutine copy24Reversed;

// 24 -> 24: bytes 0 and 2 exchanged (B, G, R to R, G, B). Works in place.
extern const PixelRoutine swapChannels24;

// 32 -> 32: bytes 0 to 2 copied, byte 3 = 255 - source byte 3.
extern const PixelRoutine copy32InvertFourth;

// 16 -> 16: each word << 4 (10 significant bits to 14).
extern const PixelRoutine widen16;

// 48 -> 48: each word << 6, order kept.
extern const PixelRoutine widen48;

// 64 -> 64: words 0 to 2 << 6, word 3 = 0xFFFF.
extern const PixelRoutine widen64;

// 48 -> 48: words 0 and 2 exchanged, each word << 6.
extern const PixelRoutine widenSwap48;

// 64 -> 64: words 0 and 2 exchanged, each << 6, word 3 = 0xFFFF.
extern const PixelRoutine widenSwap64;

// Same depth on both sides: whole rows of min(dstStride, srcStride) bytes,
// rows reversed. In place (same memory, y = top) the rows are exchanged
// instead.
int copyRowsReversed(uint8_t* dst, const uint8_t* src, const PixelRect& srcRect, int32_t x,
                     int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                     uint32_t dstStride, uint32_t srcStride, const void* user1, const void* user2);

}  // namespace tavrin::imaging
