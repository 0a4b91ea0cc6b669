// The eight image buffers of a camera session and their sizing for a colour
// mode.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/colour_mode.h"
#include "imaging/image_buffer.h"

namespace tavrin::imaging {

class ImageSet {
  public:
    ImageSet() = default;
    ImageSet(const ImageSet&) = delete;
    ImageSet& operator=(const ImageSet&) = delete;

    ImageBuffer& buffer(ImageSlot slot) { return buffers_[static_cast<int>(slot)]; }
    const ImageBuffer& buffer(ImageSlot slot) const { return buffers_[static_cast<int>(slot)]; }

    // Raw and output image of a colour-mode index; nullptr for an index
    // outside 0 to 5.
    ImageBuffer* raw(int colourModeIndex);
    ImageBuffer* output(int colourModeIndex);

    // Sizes every buffer the colour mode needs to width x height at its
    // depth, in the order 8, 16, 24, 32, 48, 64 bits (the 8-bit one with the
    // gray palette), then makes the scratch image like the output image.
    // Buffers the mode does not need keep their size. False on the first
    // failure or for an index outside 0 to 5.
    bool prepare(int colourModeIndex, int32_t width, int32_t height);

    // Sizes the display image to a preview client area: 8 bits with the gray
    // palette for indices 0 and 1, 24 bits otherwise. Kept as it is when it
    // already has that size and depth.
    bool prepareDisplay(int colourModeIndex, int32_t width, int32_t height);

    void destroyAll();

  private:
    std::array<ImageBuffer, kImageSlotCount> buffers_;
};

}  // namespace tavrin::imaging
