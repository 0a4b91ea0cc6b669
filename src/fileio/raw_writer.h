// Raw files: the image's pixel memory as it stands, stride x height bytes,
// row 0 first with each row's padding to 4 bytes, and no header.
#pragma once

#include "imaging/image_buffer.h"

namespace tavrin::fileio {

// Writes the pixel memory of image to name. False when the image is empty or
// the file cannot be opened or written in full; a partly written file is
// removed.
bool writeRaw(const imaging::ImageBuffer& image, const char* name);

}  // namespace tavrin::fileio
