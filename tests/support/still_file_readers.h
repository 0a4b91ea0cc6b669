// Independent readers of the still-image files, for the tests: BMP and raw
// files are parsed byte by byte here, JPEG, PNG and TIFF files are decoded
// by libjpeg, libpng and libtiff. None of them shares code with the writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::fileio::testing {

std::vector<uint8_t> readFileBytes(const std::string& path);

struct BmpFile {
    // File header.
    std::string type;  // "BM"
    uint32_t size = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t pixelOffset = 0;
    // Bitmap header.
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
    // Colour table entries (blue, green, red, reserved) between the headers
    // and the pixels.
    std::vector<uint32_t> palette;
    // Picture rows, top row first, each with its padding to 4 bytes.
    std::vector<std::vector<uint8_t>> rows;
    uint64_t fileLength = 0;
};
// Empty when the file is not a well-formed bottom-up BMP.
std::optional<BmpFile> readBmp(const std::string& path);

// A decoded picture: samples of each pixel in the file's channel order, top
// row first, without padding.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    int channels = 0;
    std::vector<uint16_t> samples;

    uint16_t at(int32_t row, int32_t column, int channel) const {
        return samples[(static_cast<size_t>(row) * width + column) * channels + channel];
    }
};

struct JpegFile {
    Picture picture;
    bool progressive = false;
    bool grayscale = false;        // stored as one gray component
    std::vector<uint16_t> quant0;  // quantisation table 0 (luminance), natural order
    std::vector<uint16_t> quant1;  // table 1 (chrominance), empty for gray
};
std::optional<JpegFile> readJpeg(const std::string& path);

struct PngFile {
    Picture picture;  // 16-bit samples as the file's values
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
};
std::optional<PngFile> readPng(const std::string& path);

struct TiffFile {
    Picture picture;  // the strip's samples in the machine's order
    uint16_t bitsPerSample = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t photometric = 0;
    uint16_t compression = 0;
    uint16_t planarConfig = 0;
    uint32_t strips = 0;
    bool byteSwapped = false;
};
std::optional<TiffFile> readTiff(const std::string& path);

}  // namespace tavrin::fileio::testing
