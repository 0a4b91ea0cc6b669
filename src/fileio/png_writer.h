// PNG files through libpng, 8 or 16 bits per sample, not interlaced, with
// libpng's default compression and row filters.
//
//   depth  PNG                   per pixel
//   8      gray, 8 bits          the byte
//   16     gray, 16 bits         sample << 4
//   24     RGB, 8 bits           R, G, B from bytes 2, 1, 0
//   32     RGB + alpha, 8 bits   R, G, B from bytes 2, 1, 0; alpha = 255 - byte 3
//   48     RGB, 16 bits          R, G, B from samples 2, 1, 0, each << 6
//   64     RGB + alpha, 16 bits  R, G, B from samples 2, 1, 0, each << 6; alpha 65535
#pragma once

#include <cstdint>

namespace tavrin::fileio {

// Writes height rows of width pixels at bitsPerPixel from pixels, whose rows
// are padded to 4 bytes, row 0 on top. False for another depth or an empty
// image, when the file cannot be opened, or on any libpng error, which is
// never printed; a partly written file is removed. Each call keeps its own libpng state, so
// saves may run on several threads at once.
bool writePng(const char* name, const uint8_t* pixels, int32_t width, int32_t height,
              uint16_t bitsPerPixel);

}  // namespace tavrin::fileio
