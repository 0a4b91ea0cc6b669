#include "display/draw_frame.h"

#include "imaging/colour_mode.h"
#include "platform/gdi/gdi_bitmap.h"
#include "platform/gdi/gdi_blit.h"

namespace tavrin::display {

namespace {

// The 16-bit mode draws its 8-bit reduction, which always goes through the
// display image even at equal size.
constexpr int kSixteenBitIndex = 1;

}  // namespace

void convertForPreview(imaging::ImageSet& images, int colourModeIndex) {
    const imaging::ColourMode* mode = imaging::colourModeByIndex(colourModeIndex);
    if (mode == nullptr || mode->previewConversion == nullptr) {
        return;
    }
    imaging::ImageBuffer& picture = images.buffer(mode->previewPicture);
    const imaging::ImageBuffer& source = images.buffer(mode->previewSource);
    picture.ApplyRoutine(mode->previewConversion, source, nullptr, 0, 0, nullptr, nullptr);
}

DrawPath drawFrame(HWND window, HDC dc, imaging::ImageSet& images, int colourModeIndex,
                   NearestScaleTables& tables) {
    const imaging::ColourMode* mode = imaging::colourModeByIndex(colourModeIndex);
    if (mode == nullptr) {
        return DrawPath::None;
    }
    convertForPreview(images, colourModeIndex);

    RECT client{};
    if (!GetClientRect(window, &client) || !IsWindowVisible(window)) {
        return DrawPath::None;
    }
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    if (width <= 0 || height <= 0 || dc == nullptr) {
        return DrawPath::None;
    }

    const imaging::ImageBuffer& picture = images.buffer(mode->previewPicture);
    if (width == picture.width() && height == picture.height() &&
        colourModeIndex != kSixteenBitIndex) {
        // The picture is bottom-up for GDI: reading it from row height
        // upwards shows memory row 0 at the top.
        StretchBlt(dc, 0, 0, width, height, picture.dc(), 0, height, width, -height, SRCCOPY);
        return DrawPath::Stretch;
    }

    // Sized to the client area, and re-created when the depth of the mode
    // changed too: the scaler must never write 24-bit pixels into an 8-bit
    // image of the same size. A display image that cannot be created stays
    // empty, and the scaler and the blit below then do nothing.
    images.prepareDisplay(colourModeIndex, width, height);
    imaging::ImageBuffer& display = images.buffer(imaging::ImageSlot::Display);
    if (!display.empty()) {
        tables.prepare(width, height, picture.width(), picture.height());
    }
    const imaging::ScaledPixelRoutine scaler =
        mode->displayBits == 8 ? &scaleNearest8 : &scaleNearest24;
    display.ApplyScaled(scaler, picture, nullptr, nullptr, &tables, nullptr);
    BitBlt(dc, 0, 0, width, height, display.dc(), 0, 0, SRCCOPY);
    return DrawPath::Scaled;
}

}  // namespace tavrin::display
