// Placement, size and visibility of windows.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/gdi_bitmap.h"
#include "platform/windows/window_geometry.h"
#include "platform/windows/window_manager.h"
#include "platform/windows/window_surface.h"

using tavrin::platform::findWindow;
using tavrin::platform::updateWindow;
using tavrin::platform::WindowRecord;

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// A top-level window's surface follows its client size.
void resizeSurface(WindowRecord& record) {
    if ((record.style & WS_CHILD) != 0) {
        return;
    }
    const SIZE client = tavrin::platform::clientSizeOf(record);
    if (!record.surface || record.surface->width() != client.cx ||
        record.surface->height() != client.cy) {
        record.surface = std::make_shared<tavrin::platform::SurfaceBuffer>(client.cx, client.cy);
    }
}

// Moves and sizes the window's rectangle as SetWindowPos's flags ask; a
// negative size counts as 0, and an edge beyond the 32-bit range stops at
// its end.
void place(WindowRecord& record, int x, int y, int width, int height, UINT flags) {
    using tavrin::platform::limitedSum;
    const int64_t oldWidth = int64_t{record.rect.right} - record.rect.left;
    const int64_t oldHeight = int64_t{record.rect.bottom} - record.rect.top;
    if ((flags & SWP_NOMOVE) == 0) {
        record.rect.left = x;
        record.rect.top = y;
    }
    const int64_t newWidth = (flags & SWP_NOSIZE) != 0 ? oldWidth : width;
    const int64_t newHeight = (flags & SWP_NOSIZE) != 0 ? oldHeight : height;
    record.rect.right = limitedSum(record.rect.left, std::max<int64_t>(newWidth, 0));
    record.rect.bottom = limitedSum(record.rect.top, std::max<int64_t>(newHeight, 0));
}

}  // namespace

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return kScreenWidth;
        case SM_CYSCREEN:
            return kScreenHeight;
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
        record.visible = command != SW_HIDE;
    });
    return found && wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    return findWindow(window) ? TRUE : FALSE;
}

HWND SetFocus(HWND window) {
    static thread_local HWND focus = nullptr;
    if (window != nullptr && !findWindow(window)) {
        return nullptr;
    }
    const HWND previous = focus;
    focus = window;
    return previous;
}

BOOL IsWindowVisible(HWND window) {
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
    return updateWindow(window,
                        [&](WindowRecord& record) {
                            place(record, x, y, width, height, flags);
                            if ((flags & SWP_SHOWWINDOW) != 0) {
                                record.visible = true;
                            }
                            if ((flags & SWP_HIDEWINDOW) != 0) {
                                record.visible = false;
                            }
                            resizeSurface(record);
                        })
               ? TRUE
               : FALSE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

HWND GetParent(HWND window) {
    const auto record = findWindow(window);
    return record ? record->parent : nullptr;
}
