// Placement, size and visibility of windows.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/gdi_bitmap.h"
#include "platform/windows/screen_presenter.h"
#include "platform/windows/window_geometry.h"
#include "platform/windows/window_manager.h"
#include "platform/windows/window_surface.h"

using tavrin::platform::findWindow;
using tavrin::platform::updateWindow;
using tavrin::platform::WindowRecord;

namespace {

// Moves and sizes the window's rectangle as SetWindowPos's flags ask; a
// negative size counts as 0, and an edge beyond the 32-bit range stops at
// its end.
void place(WindowRecord& record, int x, int y, int width, int height, UINT flags) {
    using tavrin::platform::limitedSum;
    // Formed in 64 bits, so a rectangle spanning the whole 32-bit range does not overflow.
    const int64_t oldWidth = int64_t{record.rect.right} - record.rect.left;
    const int64_t oldHeight = int64_t{record.rect.bottom} - record.rect.top;
    // Right and bottom are always recomputed from left and top, so a move with SWP_NOSIZE keeps
    // the old size.
    if ((flags & SWP_NOMOVE) == 0) {
        record.rect.left = x;
        record.rect.top = y;
    }
    const int64_t newWidth = (flags & SWP_NOSIZE) != 0 ? oldWidth : width;
    const int64_t newHeight = (flags & SWP_NOSIZE) != 0 ? oldHeight : height;
    // For example, left 100 with width -5 gives right 100, and left near the 32-bit maximum with
    // width 50 stops at the maximum.
    record.rect.right = limitedSum(record.rect.left, std::max<int64_t>(newWidth, 0));
    record.rect.bottom = limitedSum(record.rect.top, std::max<int64_t>(newHeight, 0));
}

// Tells the presenter what became of a window: a surface root that is
// visible for the first time is shown on the display from now on.
void followOnDisplay(HWND window) {
    const auto record = findWindow(window);
    // Children that are not surface roots are drawn into an ancestor's surface and need no call.
    if (!record || !record->surfaceRoot) {
        return;
    }
    // A window already presented is reported even when it was hidden, so the presenter sees the
    // hiding; a window never shown is reported only once it is visible.
    if (record->presented) {
        tavrin::platform::windowChanged(window);
    } else if (record->visible) {
        tavrin::platform::windowShown(window);
    }
}

// A child window that moves or shrinks uncovers part of its parent, which
// shows the parent's background there again: black, as every new surface
// is, instead of the child's last picture (a preview's last frame). The
// rectangles are the child's outer ones, in the parent's client area.
void clearUncovered(HWND parent, const RECT& before, const RECT& after) {
    const auto surface = tavrin::platform::makeWindowDrawingSurface(parent);
    tavrin::platform::SurfaceView view;
    if (!surface->lock(view)) {
        return;
    }
    // Only the part of the old rectangle inside the parent's view is cleared, and in rows the new
    // rectangle covers, only its columns outside it; before columns 0..100 and after columns
    // 20..100 clear columns 0..20.
    const LONG top = std::max<LONG>(before.top, 0);
    const LONG bottom = std::min<LONG>(before.bottom, view.height);
    const LONG left = std::max<LONG>(before.left, 0);
    const LONG right = std::min<LONG>(before.right, view.width);
    // Derived from the buffer's bit depth, so offsets follow the surface format.
    constexpr size_t kBytesPerPixel = tavrin::platform::SurfaceBuffer::kBitsPerPixel / 8;
    bool written = false;
    const auto clear = [&](LONG row, LONG from, LONG to) {
        if (from < to) {
            std::memset(view.pixels + static_cast<size_t>(row) * view.stride +
                            static_cast<size_t>(from) * kBytesPerPixel,
                        0, static_cast<size_t>(to - from) * kBytesPerPixel);
            written = true;
        }
    };
    for (LONG row = top; row < bottom; ++row) {
        if (row < after.top || row >= after.bottom) {
            clear(row, left, right);
        } else {
            clear(row, left, std::min(right, after.left));
            clear(row, std::max(left, after.right), right);
        }
    }
    // Passes whether any pixel was written.
    surface->unlock(written);
}

}  // namespace

int GetSystemMetrics(int index) {
    // Only the screen's width and height are answered; every other index gives 0.
    switch (index) {
        case SM_CXSCREEN:
            return tavrin::platform::screenSize().cx;
        case SM_CYSCREEN:
            return tavrin::platform::screenSize().cy;
        default:
            return 0;
    }
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL /*menu*/, DWORD exStyle) {
    if (rect == nullptr) {
        return FALSE;
    }
    using tavrin::platform::limitedSum;
    const RECT frame = tavrin::platform::frameOfStyle(style, exStyle);
    *rect = RECT{limitedSum(rect->left, frame.left), limitedSum(rect->top, frame.top),
                 limitedSum(rect->right, frame.right), limitedSum(rect->bottom, frame.bottom)};
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    bool wasVisible = false;
    const bool found = updateWindow(window, [&](WindowRecord& record) {
        wasVisible = record.visible;
        // Every command except SW_HIDE counts as showing.
        record.visible = command != SW_HIDE;
    });
    // The presenter is told only when visibility actually changed; the result is the earlier
    // visibility.
    if (found && wasVisible != (command != SW_HIDE)) {
        followOnDisplay(window);
    }
    return found && wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    // Nothing is painted; only whether the window exists is reported.
    return findWindow(window) ? TRUE : FALSE;
}

HWND SetFocus(HWND window) {
    // Null clears the focus; a stale handle is refused and the focus stays as it was.
    if (window != nullptr && !findWindow(window)) {
        return nullptr;
    }
    return tavrin::platform::exchangeFocus(window);
}

BOOL IsWindowVisible(HWND window) {
    // Walks up through parents until a window without WS_CHILD; any hidden window on the way, or a
    // chain that ends at a missing parent, gives FALSE.
    for (auto record = findWindow(window); record; record = findWindow(record->parent)) {
        if (!record->visible) {
            return FALSE;
        }
        if ((record->style & WS_CHILD) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    const auto record = findWindow(window);
    if (!record || rect == nullptr) {
        return FALSE;
    }
    const SIZE client = tavrin::platform::clientSizeOf(*record);
    *rect = RECT{0, 0, client.cx, client.cy};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    const auto record = findWindow(window);
    if (!record || rect == nullptr) {
        return FALSE;
    }
    *rect = record->rect;
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND /*insertAfter*/, int x, int y, int width, int height,
                  UINT flags) {
    HWND parent = nullptr;
    RECT before{};
    RECT after{};
    const bool found = updateWindow(window, [&](WindowRecord& record) {
        // Taken from the state before the change: only a visible child that is not a surface root
        // has left its picture in a parent's surface.
        parent = record.surfaceRoot || !record.visible ? nullptr : record.parent;
        before = record.rect;
        place(record, x, y, width, height, flags);
        after = record.rect;
        if ((flags & SWP_SHOWWINDOW) != 0) {
            record.visible = true;
        }
        if ((flags & SWP_HIDEWINDOW) != 0) {
            record.visible = false;
        }
        tavrin::platform::fitSurface(record);
    });
    // Runs outside the manager's lock, after the record already holds the new rectangle.
    if (found && parent != nullptr) {
        clearUncovered(parent, before, after);
    }
    if (found) {
        followOnDisplay(window);
    }
    return found ? TRUE : FALSE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    // repaint is ignored, and the Z order is never changed.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

HWND GetParent(HWND window) {
    const auto record = findWindow(window);
    return record ? record->parent : nullptr;
}
