/*
 * Holds the fixed table of the six colour modes and answers three lookups on it: a mode by its
 * index, an index by its bits per pixel, and bits per pixel by an index. The table itself is the
 * only state.
 */
#include "imaging/colour_mode.h"

#include <iterator>

#include "imaging/demosaic.h"
#include "imaging/depth_conversions.h"
#include "imaging/row_operations.h"

namespace tavrin::imaging {

namespace {

// Single-slot masks, combined with slotBit(ImageSlot::Rgb32) and the like in the sizedSlots field
// of each entry.
constexpr uint32_t kRaw8 = slotBit(ImageSlot::Raw8);
constexpr uint32_t kRaw16 = slotBit(ImageSlot::Raw16);
constexpr uint32_t kRgb24 = slotBit(ImageSlot::Rgb24);

// Entry i must carry index i. colourModeByIndex returns kModes[index], while
// colourModeIndexForBits returns the stored index field, so the two lookups agree only while
// position and field match.
const ColourMode kModes[] = {
    {0, 8, 1, 8, ImageSlot::Raw8, ImageSlot::Raw8, kRaw8 | kRgb24, spreadRows8, nullptr, nullptr,
     true, false, SampleForm::Single8, nullptr, ImageSlot::Raw8, ImageSlot::Raw8, 8},
    {1, 16, 2, 16, ImageSlot::Raw16, ImageSlot::Raw16, kRaw8 | kRaw16, spreadRows16, nullptr,
     nullptr, false, false, SampleForm::Single10, convert16To8, ImageSlot::Raw16, ImageSlot::Raw8,
     8},
    {2, 24, 3, 8, ImageSlot::Raw8, ImageSlot::Rgb24, kRaw8 | kRgb24, spreadRows8, demosaicInterior8,
     demosaicBorder8, false, true, SampleForm::Channels8, nullptr, ImageSlot::Rgb24,
     ImageSlot::Rgb24, 24},
    {3, 32, 4, 8, ImageSlot::Raw8, ImageSlot::Rgb32, kRaw8 | kRgb24 | slotBit(ImageSlot::Rgb32),
     spreadRows8, demosaicInterior8, demosaicBorder8, false, true, SampleForm::Channels8,
     convert32To24, ImageSlot::Rgb32, ImageSlot::Rgb24, 24},
    {4, 48, 6, 16, ImageSlot::Raw16, ImageSlot::Rgb48, kRaw16 | kRgb24 | slotBit(ImageSlot::Rgb48),
     spreadRows16, demosaicInterior16, demosaicBorder16, false, true, SampleForm::Channels10,
     convert48Or64To24, ImageSlot::Rgb48, ImageSlot::Rgb24, 24},
    {5, 64, 8, 16, ImageSlot::Raw16, ImageSlot::Rgb64, kRaw16 | kRgb24 | slotBit(ImageSlot::Rgb64),
     spreadRows16, demosaicInterior16, demosaicBorder16, false, true, SampleForm::Channels10,
     convert48Or64To24, ImageSlot::Rgb64, ImageSlot::Rgb24, 24},
};

}  // namespace

const ColourMode* colourModeByIndex(int index) {
    // std::size(kModes) is 6, so only 0 to 5 pass.
    if (index < 0 || index >= static_cast<int>(std::size(kModes))) {
        return nullptr;
    }
    return &kModes[index];
}

// Linear scan. For example, 48 reaches the fifth entry and returns 4, and 12 matches no entry and
// returns -1.
int colourModeIndexForBits(int bitsPerPixel) {
    for (const ColourMode& mode : kModes) {
        if (mode.bitsPerPixel == bitsPerPixel) {
            return mode.index;
        }
    }
    return -1;
}

// For example, index 3 gives 32, and index 7 gets nullptr and returns -1.
int bitsForColourModeIndex(int index) {
    const ColourMode* mode = colourModeByIndex(index);
    return mode != nullptr ? mode->bitsPerPixel : -1;
}

}  // namespace tavrin::imaging
