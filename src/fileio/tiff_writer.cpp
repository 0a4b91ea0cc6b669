#include "fileio/tiff_writer.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

#include "fileio/output_file.h"
#include "imaging/depth_conversions.h"

namespace tavrin::fileio {

namespace {

// Copies whole rows of 1, 3 or 4 bytes (or 2-byte samples) per pixel.
int copyPackedRows(uint8_t* dst, const uint8_t* src, const imaging::PixelRect& rect, int32_t x,
                   int32_t y, uint16_t dstBytesPerPixel, uint16_t srcBytesPerPixel,
                   uint32_t dstStride, uint32_t srcStride, const void*, const void*) {
    if (dstBytesPerPixel != srcBytesPerPixel) {
        return 0;
    }
    const size_t rowBytes = static_cast<size_t>(rect.width()) * srcBytesPerPixel;
    for (int32_t i = 0; i < rect.height(); ++i) {
        std::memcpy(dst + static_cast<size_t>(y + i) * dstStride +
                        static_cast<size_t>(x) * dstBytesPerPixel,
                    src + static_cast<size_t>(rect.top + i) * srcStride +
                        static_cast<size_t>(rect.left) * srcBytesPerPixel,
                    rowBytes);
    }
    return 1;
}

// 32 -> 32: bytes 2, 1, 0 become samples R, G, B; the fourth sample is 0.
int swapChannels32ClearFourth(uint8_t* dst, const uint8_t* src, const imaging::PixelRect& rect,
                              int32_t x, int32_t y, uint16_t dstBytesPerPixel,
                              uint16_t srcBytesPerPixel, uint32_t dstStride, uint32_t srcStride,
                              const void*, const void*) {
    if (dstBytesPerPixel != 4 || srcBytesPerPixel != 4) {
        return 0;
    }
    for (int32_t i = 0; i < rect.height(); ++i) {
        uint8_t* out = dst + static_cast<size_t>(y + i) * dstStride + static_cast<size_t>(x) * 4;
        const uint8_t* in = src + static_cast<size_t>(rect.top + i) * srcStride +
                            static_cast<size_t>(rect.left) * 4;
        for (int32_t c = 0; c < rect.width(); ++c) {
            out[4 * c] = in[4 * c + 2];
            out[4 * c + 1] = in[4 * c + 1];
            out[4 * c + 2] = in[4 * c];
            out[4 * c + 3] = 0;
        }
    }
    return 1;
}

struct TiffFormat {
    uint16_t bitsPerPixel;
    uint16_t bitsPerSample;
    uint16_t photometric;
    uint16_t samplesPerPixel;
    imaging::PixelRoutine fill;  // image rows into the packed strip
};

const TiffFormat kFormats[] = {
    {8, 8, PHOTOMETRIC_MINISBLACK, 1, copyPackedRows},
    {16, 16, PHOTOMETRIC_MINISBLACK, 1, imaging::widen16},
    {24, 8, PHOTOMETRIC_RGB, 3, imaging::swapChannels24},
    {32, 8, PHOTOMETRIC_RGB, 4, swapChannels32ClearFourth},
    {48, 16, PHOTOMETRIC_RGB, 3, imaging::widenSwap48},
    {64, 16, PHOTOMETRIC_RGB, 4, imaging::widenSwap64},
};

const TiffFormat* formatFor(uint16_t bitsPerPixel) {
    for (const TiffFormat& format : kFormats) {
        if (format.bitsPerPixel == bitsPerPixel) {
            return &format;
        }
    }
    return nullptr;
}

// libtiff's errors and warnings end here instead of on the standard error
// stream: the library prints nothing, and the result of the save tells
// whether the file was written.
int ignoreMessage(TIFF*, void*, const char*, const char*, va_list) {
    return 1;  // handled: the process-wide handlers are not called
}

TIFF* openQuietly(const char* name) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, ignoreMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreMessage, nullptr);
    TIFF* tiff = TIFFOpenExt(name, "w", options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

void setFields(TIFF* tiff, const imaging::ImageBuffer& image, const TiffFormat& format) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height()));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, format.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, format.photometric);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, format.samplesPerPixel);
}

// Bytes of packed rows handed to libtiff at a time.
constexpr size_t kPieceBytes = 256 * 1024;

// The piece buffer of this thread, kept from one save to the next; null
// when it cannot be had.
uint8_t* pieceBuffer() {
    thread_local std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kPieceBytes]);
    return buffer.get();
}

// Strip 0, the whole image, appended piece by piece: a few rows at a time
// are packed (and their samples reordered or widened) into the piece buffer
// and handed on as they are, uncompressed, in the machine's byte order,
// which is what the encoder would make of the whole strip. Rows that need
// no change and no packing go out straight from the image.
bool writeStrip(TIFF* tiff, const imaging::ImageBuffer& image, const TiffFormat& format) {
    const uint16_t bytesPerPixel = image.bytesPerPixel();
    const auto rowBytes = static_cast<uint32_t>(image.width()) * bytesPerPixel;
    if (format.fill == copyPackedRows && rowBytes == image.stride()) {
        return TIFFWriteRawStrip(tiff, 0, const_cast<uint8_t*>(image.pixels()),
                                 static_cast<tmsize_t>(image.byteSize())) >= 0;
    }
    uint8_t* piece = pieceBuffer();
    const auto rowsPerPiece = static_cast<int32_t>(std::max<size_t>(1, kPieceBytes / rowBytes));
    std::unique_ptr<uint8_t[]> wideRow;  // a row wider than the piece buffer
    if (rowBytes > kPieceBytes) {
        wideRow.reset(new (std::nothrow) uint8_t[rowBytes]);
        piece = wideRow.get();
    }
    if (piece == nullptr) {
        return false;
    }
    for (int32_t top = 0; top < image.height(); top += rowsPerPiece) {
        const int32_t bottom = std::min(image.height(), top + rowsPerPiece);
        const imaging::PixelRect rows{0, top, image.width(), bottom};
        if (format.fill(piece, image.pixels(), rows, 0, 0, bytesPerPixel, bytesPerPixel, rowBytes,
                        image.stride(), nullptr, nullptr) != 1 ||
            TIFFWriteRawStrip(tiff, 0, piece, static_cast<tmsize_t>(rowBytes) * (bottom - top)) <
                0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool writeTiff(const char* name, const imaging::ImageBuffer& image) {
    const TiffFormat* format = formatFor(image.bitsPerPixel());
    if (name == nullptr || image.empty() || image.width() <= 0 || image.height() <= 0 ||
        format == nullptr) {
        return false;
    }
    TIFF* tiff = openQuietly(name);
    if (tiff == nullptr) {
        return false;
    }
    setFields(tiff, image, *format);
    // TIFFFlush writes the directory and reports what TIFFClose would not.
    const bool written = writeStrip(tiff, image, *format) && TIFFFlush(tiff) == 1;
    TIFFClose(tiff);
    if (!written) {
        removePartialFile(name);
    }
    return written;
}

}  // namespace tavrin::fileio
