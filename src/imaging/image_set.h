// The image buffers of a camera session and their sizing for a colour mode.
//
// The output image of the colour mode is kept twice, so that the next frame
// can be produced while readers still hold the last one:
//
//   beginFrame()      the output slot (and the raw slot of the 8- and 16-bit
//                     modes, which is the same image) names the copy that is
//                     not published; the frame is fetched and processed there
//   publishOutput()   that copy becomes the published output image; it stays
//                     unchanged until a later beginFrame() has switched away
//                     from it and a later publishOutput() has replaced it
//
// Whoever produces frames calls both in turn; readers take published() only,
// and the caller serialises publishOutput() with them.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/colour_mode.h"
#include "imaging/image_buffer.h"

namespace tavrin::imaging {

class ImageSet {
  public:
    ImageSet();
    ImageSet(const ImageSet&) = delete;
    ImageSet& operator=(const ImageSet&) = delete;

    ImageBuffer& buffer(ImageSlot slot) { return *slots_[static_cast<int>(slot)]; }
    const ImageBuffer& buffer(ImageSlot slot) const { return *slots_[static_cast<int>(slot)]; }

    // Raw and output image of a colour-mode index; nullptr for an index
    // outside 0 to 5.
    ImageBuffer* raw(int colourModeIndex);
    ImageBuffer* output(int colourModeIndex);

    // Sizes every buffer the colour mode needs to width x height at its
    // depth, in the order 8, 16, 24, 32, 48, 64 bits (the 8-bit one with the
    // gray palette), then makes the scratch image and the second output
    // image like the output image. Buffers the mode does not need keep their
    // size. Nothing is published afterwards: published() is the zero-filled
    // second output image. False on the first failure or for an index
    // outside 0 to 5.
    bool prepare(int colourModeIndex, int32_t width, int32_t height);

    // Points the output slot of the colour mode at the output image that is
    // not published, for the next frame. Harmless for an index outside 0 to 5.
    void beginFrame(int colourModeIndex);
    // Publishes the output image of the colour mode as it is now.
    void publishOutput(int colourModeIndex);
    // The output image published last (after prepare(), before any frame: the
    // second output image, zero-filled; before any prepare(): empty).
    const ImageBuffer& published() const { return *published_; }

    // Sizes the display image to a preview client area: 8 bits with the gray
    // palette for indices 0 and 1, 24 bits otherwise. Kept as it is when it
    // already has that size and depth.
    bool prepareDisplay(int colourModeIndex, int32_t width, int32_t height);

    void destroyAll();

  private:
    void resetSlots();

    std::array<ImageBuffer, kImageSlotCount> buffers_;
    ImageBuffer secondOutput_;
    // The buffer each slot names: its own, except an output slot that
    // beginFrame() pointed at the second output image.
    std::array<ImageBuffer*, kImageSlotCount> slots_{};
    const ImageBuffer* published_ = &secondOutput_;
};

}  // namespace tavrin::imaging
