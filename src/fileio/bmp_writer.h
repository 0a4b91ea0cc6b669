// BMP files: a 14-byte file header, the image's 40-byte bitmap header, for 8
// bits the 256-entry colour table, then the pixel rows with their padding to
// 4 bytes, bottom row first (the header's height is positive).
#pragma once

#include "imaging/image_buffer.h"

namespace tavrin::fileio {

// Bytes before the pixels: 54, or 1078 with the colour table of 8 bits.
uint32_t bmpPixelOffset(uint16_t bitsPerPixel);

// Writes image (any depth of the image buffers, 16, 48 and 64 bits with
// their samples as they stand) to name. False when the image is empty or
// the file cannot be opened or written in full; a partly written file is
// removed.
bool writeBmp(const imaging::ImageBuffer& image, const char* name);

}  // namespace tavrin::fileio
