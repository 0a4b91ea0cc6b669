// The six colour modes and, for each, which image buffers and which pixel
// routines the capture loop, the frame pipeline and the preview use.
//
//   bits  index  bytes/pixel  raw    output    content
//   8     0      1            8-bit  raw 8     mosaic or gray-mode result
//   16    1      2            16-bit raw 16    10-bit mosaic in 16-bit words
//   24    2      3            8-bit  24-bit    B, G, R
//   32    3      4            8-bit  32-bit    B, G, R, fourth byte untouched
//   48    4      6            16-bit 48-bit    10-bit words B, G, R
//   64    5      8            16-bit 64-bit    10-bit words B, G, R, fourth word untouched
#pragma once

#include <cstdint>

#include "imaging/pixel_routine.h"

namespace tavrin::imaging {

// The eight image buffers of a camera session.
enum class ImageSlot : int {
    Raw8 = 0,
    Raw16,
    Rgb24,
    Rgb32,
    Rgb48,
    Rgb64,
    Scratch,  // work copy for sharpening, in the output image's format
    Display,  // scaled copy for the preview window
};
constexpr int kImageSlotCount = 8;
constexpr uint32_t slotBit(ImageSlot slot) {
    return 1u << static_cast<int>(slot);
}

// Which form of the per-sample adjustments (gamma, contrast, sharpness,
// brightness) a mode takes: one sample or channels 0 to 2 of each pixel, in
// 8-bit bytes or 10-bit values held in 16-bit words.
enum class SampleForm { Single8, Single10, Channels8, Channels10 };

struct ColourMode {
    int index;
    uint16_t bitsPerPixel;
    uint16_t bytesPerPixel;
    uint16_t rawBits;  // transfer depth of the raw frame: 8 or 16
    ImageSlot raw;
    ImageSlot output;
    // Buffers the acquisition preparation sizes to the frame, in slot order;
    // the scratch image then takes the output image's format.
    uint32_t sizedSlots;
    // Packed rows to the raw image's stride.
    PixelRoutine spreadRows;
    // Raw image to output image; null for 8 and 16 bits (no demosaic).
    PixelRoutine demosaicInterior;
    PixelRoutine demosaicBorder;
    bool grayMode;       // gray modes apply (8 bits only)
    bool hueSaturation;  // hue and saturation stage applies (24 to 64 bits)
    SampleForm adjustForm;
    // Preview: previewConversion (null: none) runs from previewSource into
    // previewPicture, which is then drawn; the display image has displayBits.
    PixelRoutine previewConversion;
    ImageSlot previewSource;
    ImageSlot previewPicture;
    uint16_t displayBits;
};

// The mode of a colour-mode index 0 to 5, nullptr for any other index.
const ColourMode* colourModeByIndex(int index);
// 8, 16, 24, 32, 48, 64 to index 0 to 5; -1 for any other value.
int colourModeIndexForBits(int bitsPerPixel);
// Index 0 to 5 to its bits per pixel; -1 for any other index.
int bitsForColourModeIndex(int index);

}  // namespace tavrin::imaging
