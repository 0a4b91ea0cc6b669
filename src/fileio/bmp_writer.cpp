#include "fileio/bmp_writer.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "fileio/output_file.h"

namespace tavrin::fileio {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kColourTableBytes = 256 * sizeof(RGBQUAD);

void putWord(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void putDword(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// bfType "BM", bfSize, two reserved words 0, bfOffBits.
std::array<uint8_t, kFileHeaderBytes> fileHeader(uint32_t fileSize, uint32_t pixelOffset) {
    std::array<uint8_t, kFileHeaderBytes> header{};
    header[0] = 'B';
    header[1] = 'M';
    putDword(&header[2], fileSize);
    putWord(&header[6], 0);
    putWord(&header[8], 0);
    putDword(&header[10], pixelOffset);
    return header;
}

// The headers, the colour table of 8 bits and the rows, gathered into as
// few writes as there are batches of segments (one for the sensor's
// height). The header's positive height makes the file bottom-up: the last
// row in memory is stored first.
bool writeContent(OutputFile& file, const imaging::ImageBuffer& image) {
    const uint32_t offset = bmpPixelOffset(image.bitsPerPixel());
    const auto header = fileHeader(offset + static_cast<uint32_t>(image.byteSize()), offset);
    std::array<FileSegment, 1024> batch;
    size_t used = 0;
    batch[used++] = {header.data(), static_cast<DWORD>(header.size())};
    batch[used++] = {&image.header(), sizeof(BITMAPINFOHEADER)};
    if (image.bitsPerPixel() <= 8) {
        batch[used++] = {image.info().bmiColors, kColourTableBytes};
    }
    for (int32_t r = image.height() - 1; r >= 0; --r) {
        batch[used++] = {image.row(r), image.stride()};
        if (used == batch.size() || r == 0) {
            if (!file.write(batch.data(), used)) {
                return false;
            }
            used = 0;
        }
    }
    return true;
}

}  // namespace

uint32_t bmpPixelOffset(uint16_t bitsPerPixel) {
    const uint32_t headers = kFileHeaderBytes + sizeof(BITMAPINFOHEADER);
    return bitsPerPixel <= 8 ? headers + kColourTableBytes : headers;
}

bool writeBmp(const imaging::ImageBuffer& image, const char* name) {
    if (image.empty() || image.width() <= 0 || image.height() <= 0 ||
        image.byteSize() > UINT32_MAX - bmpPixelOffset(image.bitsPerPixel())) {
        return false;
    }
    OutputFile file;
    if (!file.open(name)) {
        return false;
    }
    const bool written = writeContent(file, image);
    file.close();
    if (!written) {
        removePartialFile(name);
    }
    return written;
}

}  // namespace tavrin::fileio
