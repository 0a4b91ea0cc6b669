/*
 * Keeps one buffer per image slot plus a second copy of the output image, and routes every slot
 * access through slots_, so that beginFrame can point a mode's output slot at whichever copy is
 * not published. prepare sizes the buffers a mode needs. beginFrame and publishOutput alternate
 * the two copies from frame to frame. resetSlots, used by the constructor, prepare and destroyAll,
 * returns every slot to its own buffer and published_ to the second copy.
 */
#include "imaging/image_set.h"

namespace tavrin::imaging {

namespace {

// Depth of each frame buffer slot, in the order they are sized.
constexpr struct {
    // prepare creates buffers in this array's order and stops at the first failure, so later slots
    // keep their old size then.
    ImageSlot slot;
    uint16_t bits;
} kFrameSlots[] = {
    {ImageSlot::Raw8, 8},   {ImageSlot::Raw16, 16}, {ImageSlot::Rgb24, 24},
    {ImageSlot::Rgb32, 32}, {ImageSlot::Rgb48, 48}, {ImageSlot::Rgb64, 64},
};

}  // namespace

ImageSet::ImageSet() {
    resetSlots();
}

void ImageSet::resetSlots() {
    for (size_t i = 0; i < buffers_.size(); ++i) {
        slots_[i] = &buffers_[i];
    }
    // After a reset nothing produced is published: published() names the second copy.
    published_ = &secondOutput_;
}

ImageBuffer* ImageSet::raw(int colourModeIndex) {
    const ColourMode* mode = colourModeByIndex(colourModeIndex);
    return mode != nullptr ? &buffer(mode->raw) : nullptr;
}

ImageBuffer* ImageSet::output(int colourModeIndex) {
    const ColourMode* mode = colourModeByIndex(colourModeIndex);
    // Goes through slots_, so after beginFrame it names the copy currently being filled.
    return mode != nullptr ? &buffer(mode->output) : nullptr;
}

bool ImageSet::prepare(int colourModeIndex, int32_t width, int32_t height) {
    const ColourMode* mode = colourModeByIndex(colourModeIndex);
    // Slots are reset even for an invalid index, which undoes any switch made by beginFrame.
    resetSlots();
    if (mode == nullptr) {
        return false;
    }
    for (const auto& frame : kFrameSlots) {
        if ((mode->sizedSlots & slotBit(frame.slot)) == 0) {
            continue;
        }
        ImageBuffer& image = buffer(frame.slot);
        if (!image.Create(width, height, frame.bits)) {
            return false;
        }
        if (frame.bits == 8) {
            image.SetGrayPalette();
        }
    }
    const ImageBuffer& output = buffer(mode->output);
    // Both copies are made after the loop from the own output buffer just sized; CreateLike fails
    // when the mode left that buffer empty.
    return buffer(ImageSlot::Scratch).CreateLike(output) && secondOutput_.CreateLike(output);
}

void ImageSet::beginFrame(int colourModeIndex) {
    const ColourMode* mode = colourModeByIndex(colourModeIndex);
    if (mode == nullptr) {
        return;
    }
    ImageBuffer*& slot = slots_[static_cast<int>(mode->output)];
    // Example: after prepare the slot names its own buffer and published_ the second copy, so
    // nothing changes. After publishOutput both name the own buffer, so the slot moves to the
    // second copy. A second beginFrame without a publish keeps the unpublished copy.
    if (slot == published_) {
        ImageBuffer* own = &buffers_[static_cast<int>(mode->output)];
        slot = slot == own ? &secondOutput_ : own;
    }
}

void ImageSet::publishOutput(int colourModeIndex) {
    if (const ImageBuffer* output = this->output(colourModeIndex)) {
        // Stores whichever copy the output slot names at this moment.
        published_ = output;
    }
}

bool ImageSet::prepareDisplay(int colourModeIndex, int32_t width, int32_t height) {
    const ColourMode* mode = colourModeByIndex(colourModeIndex);
    if (mode == nullptr) {
        return false;
    }
    ImageBuffer& display = buffer(ImageSlot::Display);
    // Kept without reallocation when size and depth already match; otherwise Create destroys and
    // remakes it.
    if (!display.empty() && display.width() == width && display.height() == height &&
        display.bitsPerPixel() == mode->displayBits) {
        return true;
    }
    if (!display.Create(width, height, mode->displayBits)) {
        return false;
    }
    if (mode->displayBits == 8) {
        display.SetGrayPalette();
    }
    return true;
}

void ImageSet::destroyAll() {
    // Slots are reset first, so published() afterwards names the destroyed second copy and reads
    // as empty.
    resetSlots();
    for (ImageBuffer& image : buffers_) {
        image.Destroy();
    }
    secondOutput_.Destroy();
}

}  // namespace tavrin::imaging
