/*
 * Saves an image's pixel memory unchanged as a headerless file: empty images are refused, the
 * bytes go out in one write, and a short write closes the file and then removes it.
 */
#include "fileio/raw_writer.h"

#include "fileio/output_file.h"

namespace tavrin::fileio {

bool writeRaw(const imaging::ImageBuffer& image, const char* name) {
    if (image.empty() || image.width() <= 0 || image.height() <= 0) {
        return false;
    }
    OutputFile file;
    if (!file.open(name)) {
        return false;
    }
    const bool written = file.write(image.pixels(), image.byteSize());
    file.close();
    if (!written) {
        removePartialFile(name);
    }
    return written;
}

}  // namespace tavrin::fileio
