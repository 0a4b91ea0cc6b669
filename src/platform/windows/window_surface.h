// The pixels of a window. A top-level window owns a surface of its client
// size; a child window has none of its own and draws into its top-level
// ancestor's surface at its place, clipped to every ancestor's client area.
// Surfaces live in memory; showing them on a display is a presenter's job,
// kept apart from this.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/win_types.h"
#include "platform/gdi/drawing_surface.h"

namespace tavrin::platform {

// 32-bit pixels (B, G, R, unused), rows top first. A size whose pixels would
// not fit in pixel memory gives an empty (0 x 0) buffer.
class SurfaceBuffer {
  public:
    static constexpr uint16_t kBitsPerPixel = 32;

    SurfaceBuffer(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t stride() const { return static_cast<uint32_t>(width_) * 4; }
    uint8_t* pixels() { return pixels_.data(); }

    // Drawing into and reading from the surface hold this lock.
    std::mutex& lock() { return mutex_; }

  private:
    const int width_;
    const int height_;
    std::vector<uint8_t> pixels_;
    std::mutex mutex_;
};

struct WindowRecord;

// The drawing surface behind a window's device context. What is drawn into
// a window shown on the display is shown there too.
std::shared_ptr<DrawingSurface> makeWindowDrawingSurface(HWND window);

// Gives a surface-root window a surface of its client size (a new, black
// one when the size changed); other windows have none.
void fitSurface(WindowRecord& record);

// Copies the part rect of a surface-root window's surface (clipped to it)
// into pixels, the place of rect's top left corner, rows stride bytes
// apart. False when the window has no surface.
bool copyWindowSurface(HWND window, const RECT& rect, uint8_t* pixels, uint32_t stride);

// Client size of a window of the given outer size and styles, and the other
// way round (the frame a style adds around the client area).
RECT frameOfStyle(DWORD style, DWORD exStyle);

}  // namespace tavrin::platform
