/*
 * Turns an image buffer into one bottom-up 24-bit frame of a recording. convertToAviFrame checks
 * the size first, then picks a path by bit depth. Images of 8, 16 and 32 bits go row by row
 * through forEachFlippedRow with a local row function. Images of 24, 48 and 64 bits go to an
 * imaging pixel routine over the whole image. Row padding is zeroed last, whichever path ran.
 */
#include "fileio/avi_frame.h"

#include <array>
#include <cstring>

#include "imaging/depth_conversions.h"

namespace tavrin::fileio {

namespace {

// Colour table entry v of an 8-bit image, as its B, G, R bytes.
using Palette = std::array<std::array<uint8_t, 3>, 256>;

// All 256 entries are copied, so every index byte has a colour; the image's info must hold a full
// table.
Palette paletteOf(const imaging::ImageBuffer& image) {
    Palette palette{};
    const RGBQUAD* colours = image.info().bmiColors;
    for (size_t i = 0; i < palette.size(); ++i) {
        // RGBQUAD keeps blue, green, red and a reserved byte; the frame needs B, G, R.
        palette[i] = {colours[i].rgbBlue, colours[i].rgbGreen, colours[i].rgbRed};
    }
    return palette;
}

void paletteRow(uint8_t* out, const uint8_t* in, int32_t width, const Palette& palette) {
    for (int32_t i = 0; i < width; ++i) {
        const auto& colour = palette[in[i]];
        out[3 * i] = colour[0];
        out[3 * i + 1] = colour[1];
        out[3 * i + 2] = colour[2];
    }
}

// 10-bit gray words to gray pixels of (w >> 2) & 255.
void grayWordsRow(uint8_t* out, const uint8_t* in, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        // in holds little-endian words: bytes 0x00, 0x02 (w = 512) give 0x80 = 128 = 512 >> 2, and
        // the cast to 8 bits is the & 255.
        const uint8_t g = static_cast<uint8_t>((in[2 * i + 1] << 6) | (in[2 * i] >> 2));
        out[3 * i] = g;
        out[3 * i + 1] = g;
        out[3 * i + 2] = g;
    }
}

void bgrxRow(uint8_t* out, const uint8_t* in, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        out[3 * i] = in[4 * i];
        out[3 * i + 1] = in[4 * i + 1];
        out[3 * i + 2] = in[4 * i + 2];
    }
}

// Frame row i from image row height - 1 - i.
template <typename RowFn>
void forEachFlippedRow(const imaging::ImageBuffer& image, uint8_t* frame, uint32_t frameStride,
                       RowFn rowFn) {
    const int32_t height = image.height();
    for (int32_t i = 0; i < height; ++i) {
        // The size_t cast keeps i x frameStride from overflowing int; with height 480, frame row 0
        // comes from image row 479.
        rowFn(frame + static_cast<size_t>(i) * frameStride, image.row(height - 1 - i),
              image.width());
    }
}

}  // namespace

uint64_t aviFrameSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // Width 5 gives 15 bytes, rounded up to 16; in 64 bits no width up to the int32 limit
    // overflows.
    const uint64_t stride = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
    return stride * static_cast<uint64_t>(height);
}

bool convertToAviFrame(const imaging::ImageBuffer& image, uint8_t* frame, size_t frameBytes) {
    if (image.empty() || frame == nullptr) {
        return false;
    }
    const int32_t width = image.width();
    const int32_t height = image.height();
    // Checked before any byte is written, so a frame buffer that is too small is left unchanged.
    if (aviFrameSize(width, height) > frameBytes) {
        return false;
    }
    const uint32_t frameStride = imaging::strideFor(width, 24);
    const imaging::PixelRect whole{0, 0, width, height};
    const auto library = [&](imaging::PixelRoutine routine) {
        // A routine result of 0 turns into converted = false and then a false return.
        return routine(frame, image.pixels(), whole, 0, 0, 3, image.bytesPerPixel(), frameStride,
                       image.stride(), nullptr, nullptr) != 0;
    };

    bool converted = true;
    switch (image.bitsPerPixel()) {
        case 8: {
            const Palette palette = paletteOf(image);
            forEachFlippedRow(image, frame, frameStride,
                              [&palette](uint8_t* out, const uint8_t* in, int32_t n) {
                                  paletteRow(out, in, n, palette);
                              });
            break;
        }
        case 16:
            forEachFlippedRow(image, frame, frameStride, grayWordsRow);
            break;
        case 24:
            converted = library(imaging::copy24Reversed);
            break;
        case 32:
            forEachFlippedRow(image, frame, frameStride, bgrxRow);
            break;
        case 48:
        case 64:
            converted = library(imaging::convert48Or64To24Reversed);
            break;
        default:
            return false;
    }
    if (!converted) {
        return false;
    }
    // Row padding is part of the stored frame: keep it zero.
    const size_t used = static_cast<size_t>(width) * 3;
    // Width 5 with a 16-byte stride leaves one byte per row to clear; when width x 3 is a multiple
    // of 4 the loop does not run.
    if (frameStride > used) {
        for (int32_t i = 0; i < height; ++i) {
            std::memset(frame + static_cast<size_t>(i) * frameStride + used, 0, frameStride - used);
        }
    }
    return true;
}

}  // namespace tavrin::fileio
