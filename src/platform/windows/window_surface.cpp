#include "platform/windows/window_surface.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/pixel_memory.h"
#include "platform/windows/screen_presenter.h"
#include "platform/windows/window_manager.h"

namespace tavrin::platform {

namespace {

constexpr int kCaptionHeight = 23;
constexpr int kThickFrame = 8;
constexpr int kDialogFrame = 3;
constexpr int kThinBorder = 1;

// Where a window's client area lies in its top-level ancestor's client
// area, clipped by every ancestor; empty when nothing of it is visible.
struct ClientPlacement {
    std::shared_ptr<SurfaceBuffer> surface;
    RECT clip{};  // in the top-level client area
    HWND root = nullptr;
    bool presented = false;
};

bool placeInTopLevel(HWND window, ClientPlacement& placement) {
    auto record = findWindow(window);
    if (!record) {
        return false;
    }
    // In 64 bits: a child's place added to its ancestors' can lie anywhere
    // in twice the 32-bit range before the parents' client areas cut it.
    const SIZE client = clientSizeOf(*record);
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = client.cx;
    int64_t bottom = client.cy;
    while (!record->surfaceRoot && (record->style & WS_CHILD) != 0) {
        // Move into the parent's client coordinates, clipping on the way.
        const RECT ownFrame = frameOfStyle(record->style, record->exStyle);
        const int64_t dx = int64_t{record->rect.left} - ownFrame.left;
        const int64_t dy = int64_t{record->rect.top} - ownFrame.top;
        left += dx, right += dx;
        top += dy, bottom += dy;
        record = findWindow(record->parent);
        if (!record) {
            return false;
        }
        const SIZE parentClient = clientSizeOf(*record);
        left = std::max<int64_t>(left, 0);
        top = std::max<int64_t>(top, 0);
        right = std::min<int64_t>(right, parentClient.cx);
        bottom = std::min<int64_t>(bottom, parentClient.cy);
    }
    if (right <= left || bottom <= top) {
        return false;
    }
    // Within the top-level client area, so within the 32-bit range.
    placement.clip = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                          static_cast<LONG>(bottom)};
    placement.surface = record->surface;
    placement.root = record->handle;
    placement.presented = record->presented;
    return placement.surface != nullptr;
}

// A window may be given any size, but pixel memory is bounded: a client area
// larger than it gets an empty surface, and the window shows nothing.
bool holdsPixels(int width, int height) {
    return width > 0 && height > 0 &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                   (SurfaceBuffer::kBitsPerPixel / 8) <=
               kMaxPixelMemory;
}

class WindowDrawingSurface : public DrawingSurface {
  public:
    explicit WindowDrawingSurface(HWND window) : window_(window) {}

    // The view covers the visible part of the client area; blits are clipped
    // to it.
    bool lock(SurfaceView& view) override {
        ClientPlacement placement;
        if (!placeInTopLevel(window_, placement)) {
            return false;
        }
        locked_ = placement.surface;
        root_ = placement.presented ? placement.root : nullptr;
        locked_->lock().lock();
        // Clip a placement that a resize of the surface made too large.
        placement.clip.right = std::min<LONG>(placement.clip.right, locked_->width());
        placement.clip.bottom = std::min<LONG>(placement.clip.bottom, locked_->height());
        if (placement.clip.right <= placement.clip.left ||
            placement.clip.bottom <= placement.clip.top) {
            unlock(false);
            return false;
        }
        // A window that its parents hide on the left or top shows its
        // visible part from the view's (0, 0).
        view.pixels = locked_->pixels() +
                      static_cast<size_t>(placement.clip.top) * locked_->stride() +
                      static_cast<size_t>(placement.clip.left) * 4;
        view.width = placement.clip.right - placement.clip.left;
        view.height = placement.clip.bottom - placement.clip.top;
        view.stride = locked_->stride();
        view.bitsPerPixel = SurfaceBuffer::kBitsPerPixel;
        view.bottomUp = false;
        view.colours = nullptr;
        clip_ = placement.clip;
        return true;
    }

    void unlock(bool written) override {
        if (!locked_) {
            return;
        }
        locked_->lock().unlock();
        locked_.reset();
        // Told without the surface's lock held: the presenter reads the
        // surface under it.
        if (written && root_ != nullptr) {
            surfaceDamaged(root_, clip_);
        }
    }

  private:
    const HWND window_;
    std::shared_ptr<SurfaceBuffer> locked_;
    HWND root_ = nullptr;
    RECT clip_{};
};

}  // namespace

SurfaceBuffer::SurfaceBuffer(int width, int height)
    : width_(holdsPixels(width, height) ? width : 0),
      height_(holdsPixels(width, height) ? height : 0),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

std::shared_ptr<DrawingSurface> makeWindowDrawingSurface(HWND window) {
    return std::make_shared<WindowDrawingSurface>(window);
}

void fitSurface(WindowRecord& record) {
    if (!record.surfaceRoot) {
        record.surface.reset();
        return;
    }
    const SIZE client = clientSizeOf(record);
    if (!record.surface || record.surface->width() != client.cx ||
        record.surface->height() != client.cy) {
        record.surface = std::make_shared<SurfaceBuffer>(client.cx, client.cy);
    }
}

bool copyWindowSurface(HWND window, const RECT& rect, uint8_t* pixels, uint32_t stride) {
    std::shared_ptr<SurfaceBuffer> surface;
    updateWindow(window, [&](WindowRecord& record) { surface = record.surface; });
    if (!surface) {
        return false;
    }
    std::lock_guard lock(surface->lock());
    const int64_t left = std::max<int64_t>(rect.left, 0);
    const int64_t top = std::max<int64_t>(rect.top, 0);
    const int64_t right = std::min<int64_t>(rect.right, surface->width());
    const int64_t bottom = std::min<int64_t>(rect.bottom, surface->height());
    if (right <= left) {
        return true;
    }
    for (int64_t row = top; row < bottom; ++row) {
        const uint8_t* source = surface->pixels() + static_cast<size_t>(row) * surface->stride() +
                                static_cast<size_t>(left) * 4;
        uint8_t* destination = pixels + static_cast<size_t>(row - rect.top) * stride +
                               static_cast<size_t>(left - rect.left) * 4;
        std::memcpy(destination, source, static_cast<size_t>(right - left) * 4);
    }
    return true;
}

RECT frameOfStyle(DWORD style, DWORD /*exStyle*/) {
    int border = 0;
    if ((style & WS_THICKFRAME) != 0) {
        border = kThickFrame;
    } else if ((style & WS_DLGFRAME) != 0) {
        border = kDialogFrame;
    } else if ((style & WS_BORDER) != 0) {
        border = kThinBorder;
    }
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
    return RECT{-border, -border - caption, border, border};
}

}  // namespace tavrin::platform
