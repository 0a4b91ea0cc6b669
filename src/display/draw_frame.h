// Drawing one converted frame into a preview window's device context.
#pragma once

#include "display/nearest_scaler.h"
#include "imaging/image_set.h"
#include "platform/gdi/gdi_types.h"

namespace tavrin::display {

// How a frame reached the window.
enum class DrawPath {
    None,     // nothing drawn: hidden window, empty client area or no device context
    Stretch,  // one mirrored StretchBlt from the picture's own device context
    Scaled,   // scaled into the display image, then BitBlt
};

// Converts the output image of the colour mode into its preview picture
// (16 -> 8 bits, 32 -> 24, 48/64 -> 24; the 8- and 24-bit pictures need no
// conversion). Runs for every frame, whether or not anything is drawn, so
// the converted picture always holds the latest frame.
void convertForPreview(imaging::ImageSet& images, int colourModeIndex);

// Converts the frame (convertForPreview), then draws the preview picture
// into the client area of window through dc:
// - client area of exactly the picture's size (colour mode index other than
//   1): a vertically mirrored StretchBlt, which shows the picture's memory
//   row 0 at the top;
// - otherwise the display image is (re)created at the client size and depth
//   of the mode, the picture is scaled into it with row reversal and the
//   display image is blitted.
// window and dc may be 0: the conversion still runs and nothing is drawn.
// tables holds the scaler's index tables between frames.
DrawPath drawFrame(HWND window, HDC dc, imaging::ImageSet& images, int colourModeIndex,
                   NearestScaleTables& tables);

}  // namespace tavrin::display
