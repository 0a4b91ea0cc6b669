// JPEG files through libjpeg: gray for 8- and 16-bit images, RGB for the
// others, at a fixed quality with baseline quantisation tables.
//
//   image depth  JPEG                  per pixel
//   8            1 component, gray     the byte
//   16           1 component, gray     (sample >> 2) & 0xFF
//   24, 32       3 components, RGB     R, G, B from bytes 2, 1, 0 (32: fourth dropped)
//   48, 64       3 components, RGB     (sample >> 2) & 0xFF of samples 2, 1, 0
#pragma once

#include "imaging/image_buffer.h"

namespace tavrin::fileio {

// Writes image to name at quality 0 to 100; progressive asks for the
// progressive scan sequence. Row 0 of the image is the first scanline.
// False when the image is empty or of another depth, a row buffer cannot be
// had, the file cannot be opened, or libjpeg meets a fatal error (a full
// disk among them); the file is then closed and removed.
bool writeJpeg(const char* name, const imaging::ImageBuffer& image, int quality, bool progressive);

}  // namespace tavrin::fileio
