// Placement, visibility and pixels of windows.
#include <dlfcn.h>

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi_bitmap.h"
#include "platform/window_geometry.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"
#include "platform/window_surface.h"

using tavrin::platform::findWindow;
using tavrin::platform::updateWindow;
using tavrin::platform::WindowRecord;

namespace {

// The screen size that GetSystemMetrics reports; no display is asked.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// A top-level window's surface follows its client size.
void resizeSurface(WindowRecord& record) {
    // Child windows get no surface of their own here.
    if ((record.style & WS_CHILD) != 0) {
        return;
    }
    const SIZE client = tavrin::platform::clientSizeOf(record);
    // A new, empty buffer replaces the old one whenever either dimension changes, so no pixels
    // carry over; an unchanged size keeps the buffer.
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
    // Sizes are taken in 64 bits, so that an edge pair such as INT_MIN..INT_MAX does not overflow.
    const int64_t oldWidth = int64_t{record.rect.right} - record.rect.left;
    const int64_t oldHeight = int64_t{record.rect.bottom} - record.rect.top;
    if ((flags & SWP_NOMOVE) == 0) {
        record.rect.left = x;
        record.rect.top = y;
    }
    // With SWP_NOSIZE the old size moves with the new left and top. For example, a rect of 10..110
    // moved to x = 50 becomes 50..150.
    const int64_t newWidth = (flags & SWP_NOSIZE) != 0 ? oldWidth : width;
    const int64_t newHeight = (flags & SWP_NOSIZE) != 0 ? oldHeight : height;
    record.rect.right = limitedSum(record.rect.left, std::max<int64_t>(newWidth, 0));
    record.rect.bottom = limitedSum(record.rect.top, std::max<int64_t>(newHeight, 0));
}

// Anything whose address lies in this library identifies its module.
int moduleMarker;

}  // namespace

// Every other metric reads as 0.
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

// The menu argument is ignored, so a menu bar adds nothing. Each edge is moved by the matching
// edge of the style's frame, with each sum limited like the edges in place.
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

// Returns whether the window was visible before. Any command other than SW_HIDE shows it, and an
// unknown window gives FALSE.
BOOL ShowWindow(HWND window, int command) {
    bool wasVisible = false;
    const bool found = updateWindow(window, [&](WindowRecord& record) {
        wasVisible = record.visible;
        record.visible = command != SW_HIDE;
    });
    return found && wasVisible ? TRUE : FALSE;
}

// Nothing is painted; the result only tells whether the window exists.
BOOL UpdateWindow(HWND window) {
    return findWindow(window) ? TRUE : FALSE;
}

// Focus is kept per thread. A null window clears it, and an unknown window leaves it unchanged and
// returns null.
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
    // The walk climbs parents up to the first top-level window. A hidden window on the way, or a
    // chain that ends at a missing parent, gives FALSE; a visible child of a hidden top-level
    // window is not visible.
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
    // insertAfter is ignored, so no order among windows is kept. Hiding is applied after showing,
    // so when both flags are given the window ends hidden. The surface follows the size that
    // results.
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

HMODULE GetModuleHandleA(const char* moduleName) {
    if (moduleName == nullptr) {
        // A null name gives the handle of the program itself, loaded already.
        return reinterpret_cast<HMODULE>(dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD));
    }
    // The SDK module's name matches whatever its case; any other name gives null.
    if (strcasecmp(moduleName, tavrin::platform::kSdkModuleName) == 0) {
        return tavrin::platform::sdkModule();
    }
    return nullptr;
}

namespace tavrin::platform {

HMODULE sdkModule() {
    Dl_info info{};
    // dladdr on a variable of this library yields the library's load base, which serves as its
    // module handle.
    if (dladdr(&moduleMarker, &info) == 0 || info.dli_fbase == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(info.dli_fbase);
}

HDC GetDC(HWND window) {
    if (!findWindow(window)) {
        return nullptr;
    }
    // Each call makes a new device context over a new drawing surface; ReleaseDC deletes it.
    return createSurfaceDC(makeWindowDrawingSurface(window));
}

int ReleaseDC(HWND /*window*/, HDC dc) {
    return DeleteDC(dc) ? 1 : 0;
}

}  // namespace tavrin::platform

// Copies the client area as 3 bytes per pixel, dropping the fourth byte of each 4-byte source
// pixel, and returns the number of rows copied. width and height are written even when the buffer
// is refused, so a caller may pass a null buffer to learn the size first.
int GetWindowPixels(HWND window, BYTE* buffer, int stride, int bufferSize, int* width,
                    int* height) {
    const auto record = findWindow(window);
    if (!record) {
        return 0;
    }
    const SIZE client = tavrin::platform::clientSizeOf(*record);
    if (width != nullptr) {
        *width = client.cx;
    }
    if (height != nullptr) {
        *height = client.cy;
    }
    // The product is taken in 64 bits so that a very wide client cannot overflow it.
    if (buffer == nullptr || stride <= 0 || stride < int64_t{client.cx} * 3 || bufferSize < 0) {
        return 0;
    }
    auto surface = tavrin::platform::makeWindowDrawingSurface(window);
    tavrin::platform::SurfaceView view;
    if (!surface->lock(view)) {
        return 0;
    }
    // A view narrower than the client area belongs to a window that its
    // parents clip; its pixels start at the visible part. The window may
    // have grown since its size was read: copy no more than a row holds.
    const int rows = std::min<int>(view.height, bufferSize / stride);
    // For example, stride 300 and bufferSize 9000 on a 100 by 50 view copy 30 rows of 100 pixels.
    const int columns = std::min<int>(view.width, stride / 3);
    for (int row = 0; row < rows; ++row) {
        const uint8_t* source = view.pixels + static_cast<size_t>(row) * view.stride;
        BYTE* destination = buffer + static_cast<size_t>(row) * static_cast<size_t>(stride);
        for (int column = 0; column < columns; ++column) {
            std::memcpy(destination + column * 3, source + column * 4, 3);
        }
    }
    surface->unlock(false);
    // Fewer rows than the client height when the buffer or the view is smaller.
    return rows;
}
