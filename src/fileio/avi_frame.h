// Video frames of a recording: 24-bit B, G, R device-independent bitmaps
// stored bottom-up, so frame row i holds picture row height - 1 - i (the
// image buffers keep the picture's top row as memory row 0). Rows are
// padded to 4 bytes with zeros.
//
// What each colour mode of the output image becomes:
//
//   bits  pixel            frame pixel (B, G, R)
//   8     index v          colour table entry v of the image (gray: v, v, v)
//   16    10-bit word w    g, g, g with g = (w >> 2) & 255
//   24    B, G, R          B, G, R
//   32    B, G, R, X       B, G, R (X dropped)
//   48    words B, G, R    each word reduced as for 16 bits
//   64    words B, G, R, X each of the first three words reduced
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/image_buffer.h"

namespace tavrin::fileio {

// Bytes of one frame: rows of width x 3 bytes padded to 4, times height.
// 0 for a width or height <= 0.
uint64_t aviFrameSize(int32_t width, int32_t height);

// Writes image as one frame of its own size into frame, which holds
// frameBytes bytes. False, writing nothing, for an empty image, a depth
// other than those above, a null frame or one smaller than
// aviFrameSize(image.width(), image.height()).
bool convertToAviFrame(const imaging::ImageBuffer& image, uint8_t* frame, size_t frameBytes);

}  // namespace tavrin::fileio
