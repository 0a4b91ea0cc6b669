// A block of pixels that a device context draws into or reads from: the
// bitmap selected into a memory device context, or (for a window) the
// window's own pixels.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/gdi_types.h"

namespace tavrin::platform {

// Pixels of a surface as the blits see them while the surface is locked.
// Rows are stride bytes apart. A bottom-up surface keeps the picture's top
// row (GDI row 0) last in memory, as a DIB of positive height does.
struct SurfaceView {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t stride = 0;
    uint16_t bitsPerPixel = 0;
    bool bottomUp = false;
    // Palette of an 8-bit surface (256 entries), nullptr otherwise.
    const RGBQUAD* colours = nullptr;
};

class DrawingSurface {
  public:
    virtual ~DrawingSurface() = default;

    // Gives access to the pixels until unlock(); false when the surface
    // cannot be drawn now (e.g. a window that has gone). The view stays valid
    // until the matching unlock().
    virtual bool lock(SurfaceView& view) = 0;
    // Ends the access; written tells whether pixels were changed.
    virtual void unlock(bool written) = 0;
};

// Creates a device context whose target is the given surface (a window
// surface, for instance). Blits into and out of it go through lock/unlock.
// DeleteDC releases the context and its reference on the surface.
// Returns nullptr when surface is null.
HDC createSurfaceDC(std::shared_ptr<DrawingSurface> surface);

}  // namespace tavrin::platform
