#include "fileio/still_image.h"

#include "fileio/bmp_writer.h"
#include "fileio/jpeg_writer.h"
#include "fileio/png_writer.h"
#include "fileio/raw_writer.h"
#include "fileio/tiff_writer.h"
#include "platform/storage/replacement_file.h"

namespace tavrin::fileio {

bool isStillFileType(int32_t fileType) {
    return fileType >= kStillBmp && fileType <= kStillTiff;
}

namespace {

bool writeStill(const char* name, const imaging::ImageBuffer& image, int32_t fileType) {
    switch (fileType) {
        case kStillBmp:
            return writeBmp(image, name);
        case kStillRaw:
            return writeRaw(image, name);
        case kStillJpeg100:
            return writeJpeg(name, image, 100, true);
        case kStillJpeg70:
            return writeJpeg(name, image, 70, true);
        case kStillJpeg20:
            return writeJpeg(name, image, 20, true);
        case kStillPng:
            return writePng(name, image.pixels(), image.width(), image.height(),
                            image.bitsPerPixel());
        case kStillTiff:
            return writeTiff(name, image);
        default:
            return false;
    }
}

}  // namespace

bool saveStillImage(const char* name, const imaging::ImageBuffer* image, int32_t fileType) {
    // An image buffer that was never sized holds no picture: nothing is
    // written for it, not even a header.
    if (name == nullptr || image == nullptr || image->empty() || image->width() <= 0 ||
        image->height() <= 0 || !isStillFileType(fileType)) {
        return false;
    }
    // The file is written whole under a temporary name and only then takes
    // the place of the one it replaces.
    platform::ReplacementFile file;
    return file.begin(name) && writeStill(file.name().c_str(), *image, fileType) && file.commit();
}

}  // namespace tavrin::fileio
