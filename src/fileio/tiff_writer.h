// TIFF files through libtiff: uncompressed, contiguous samples, the whole
// image in one strip of packed rows (no row padding), in the machine's byte
// order. Only the tags below are set.
//
//   depth  BitsPerSample  Photometric  SamplesPerPixel  per pixel
//   8      8              min-is-black 1                the byte
//   16     16             min-is-black 1                sample << 4
//   24     8              RGB          3                R, G, B from bytes 2, 1, 0
//   32     8              RGB          4                R, G, B from bytes 2, 1, 0; fourth 0
//   48     16             RGB          3                R, G, B from samples 2, 1, 0, each << 6
//   64     16             RGB          4                as 48; fourth sample 65535
#pragma once

#include "imaging/image_buffer.h"

namespace tavrin::fileio {

// Writes image to name, row 0 first. False when the image is empty or of
// another depth, libtiff cannot open the file, or the strip or the
// directory cannot be written; a partly written file is removed. The strip
// is packed a few rows at a time into a buffer the thread keeps, so a save
// allocates nothing frame-sized. libtiff's messages about the file are dropped, never
// printed.
bool writeTiff(const char* name, const imaging::ImageBuffer& image);

}  // namespace tavrin::fileio
