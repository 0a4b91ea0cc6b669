#include "platform/window_surface.h"

#include <algorithm>

#include "platform/window_manager.h"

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
};

bool placeInTopLevel(HWND window, ClientPlacement& placement) {
    auto record = findWindow(window);
    if (!record) {
        return false;
    }
    const RECT frame = frameOfStyle(record->style, record->exStyle);
    LONG clientWidth = record->rect.right - record->rect.left - (frame.right - frame.left);
    LONG clientHeight = record->rect.bottom - record->rect.top - (frame.bottom - frame.top);
    placement.clip = RECT{0, 0, std::max<LONG>(clientWidth, 0), std::max<LONG>(clientHeight, 0)};
    while ((record->style & WS_CHILD) != 0) {
        // Move into the parent's client coordinates, clipping on the way.
        const RECT ownFrame = frameOfStyle(record->style, record->exStyle);
        const LONG dx = record->rect.left - ownFrame.left;
        const LONG dy = record->rect.top - ownFrame.top;
        placement.clip.left += dx, placement.clip.right += dx;
        placement.clip.top += dy, placement.clip.bottom += dy;
        record = findWindow(record->parent);
        if (!record) {
            return false;
        }
        const RECT parentFrame = frameOfStyle(record->style, record->exStyle);
        const LONG parentWidth =
            record->rect.right - record->rect.left - (parentFrame.right - parentFrame.left);
        const LONG parentHeight =
            record->rect.bottom - record->rect.top - (parentFrame.bottom - parentFrame.top);
        placement.clip.left = std::max<LONG>(placement.clip.left, 0);
        placement.clip.top = std::max<LONG>(placement.clip.top, 0);
        placement.clip.right = std::min<LONG>(placement.clip.right, parentWidth);
        placement.clip.bottom = std::min<LONG>(placement.clip.bottom, parentHeight);
    }
    placement.surface = record->surface;
    return placement.surface != nullptr && placement.clip.right > placement.clip.left &&
           placement.clip.bottom > placement.clip.top;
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
        return true;
    }

    void unlock(bool /*written*/) override {
        if (locked_) {
            locked_->lock().unlock();
            locked_.reset();
        }
    }

  private:
    const HWND window_;
    std::shared_ptr<SurfaceBuffer> locked_;
};

}  // namespace

SurfaceBuffer::SurfaceBuffer(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

std::shared_ptr<DrawingSurface> makeWindowDrawingSurface(HWND window) {
    return std::make_shared<WindowDrawingSurface>(window);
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
