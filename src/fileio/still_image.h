// Saving one image buffer as a still-image file. A numeric file type picks
// the format; the name's extension plays no part.
//
//   type  format  settings
//   0     BMP     uncompressed, the image's own depth, bottom-up rows
//   1     raw     the pixel memory as it stands, no header
//   2     JPEG    quality 100, progressive
//   3     JPEG    quality 70, progressive
//   4     JPEG    quality 20, progressive
//   5     PNG     8 or 16 bits per sample: gray, RGB or RGB with alpha
//   6     TIFF    uncompressed, one strip
//
// Every format puts memory row 0 of the image at the top of the picture.
#pragma once

#include <cstdint>

#include "imaging/image_buffer.h"

namespace tavrin::fileio {

enum StillFileType : int32_t {
    kStillBmp = 0,
    kStillRaw = 1,
    kStillJpeg100 = 2,
    kStillJpeg70 = 3,
    kStillJpeg20 = 4,
    kStillPng = 5,
    kStillTiff = 6,
};

// True for the file types 0 to 6.
bool isStillFileType(int32_t fileType);

// Writes image to the file name in the format of fileType. False, with no
// file written, for a missing or empty image, a null name or an unknown
// type. The file is written in full under a temporary name in the same
// folder and then renamed over name, keeping the permissions of a file it
// replaces; when it cannot be written in full (a full disk), the save is
// false, no file is left behind and a file of that name is untouched. A name
// that is not an ordinary file (a device, a pipe) is written in place. Reads
// the image only during the call; it must not change meanwhile.
bool saveStillImage(const char* name, const imaging::ImageBuffer* image, int32_t fileType);

}  // namespace tavrin::fileio
