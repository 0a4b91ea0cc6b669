#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrin::imaging {

// Unsharp mask of strength / 10 (strength 0..30, clamped).
//
// For rows 2..height-3 and columns 2..width-3 each channel becomes
//     o + trunc(strength * (o - m) / 10), clamped to the depth's range,
// where o is the source sample and m the mean of the 4 x 4 source samples at rows r-2..r+1 and
// columns x-2..x+1 (their sum >> 4). The two-pixel border of the destination is not written,
// nor is the fourth channel of a 4-channel pixel. Source and destination must not overlap: the
// pipeline sharpens from a copy of the frame into the frame. Frames narrower or lower than 5
// pixels have no interior and are left as they are.
//
// 8-bit form: bytesPerPixel 1, 3 or 4. 10-bit form: 16-bit words, bytesPerPixel 2, 6 or 8;
// results are clamped to 0..1023, and a word above 1023 (which no routine produces) counts as
// 1023.
//
// thenTable (256 or 1024 entries, may be null): afterwards channels 0..2 of every destination
// pixel, border included, are mapped through it, as a table pass over the frame would, but
// without reading the frame again. The pipeline passes the brightness table.
//
// Returns false, touching nothing, for null pointers, a non-positive size, an unsupported
// pixel size or a stride shorter than a row.
bool sharpen8(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
              int height, int bytesPerPixel, int strength, const uint8_t* thenTable = nullptr);
bool sharpen10(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
               int height, int bytesPerPixel, int strength, const uint16_t* thenTable = nullptr);

}  // namespace tavrin::imaging
