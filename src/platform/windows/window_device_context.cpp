// Device contexts that draw into windows, and the pixels a window shows.
#include "platform/windows/window_device_context.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_bitmap.h"
#include "platform/windows/window_manager.h"
#include "platform/windows/window_surface.h"

using tavrin::platform::findWindow;

namespace tavrin::platform {

HDC GetDC(HWND window) {
    if (!findWindow(window)) {
        return nullptr;
    }
    return createSurfaceDC(makeWindowDrawingSurface(window));
}

int ReleaseDC(HWND /*window*/, HDC dc) {
    return DeleteDC(dc) ? 1 : 0;
}

}  // namespace tavrin::platform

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
    const int columns = std::min<int>(view.width, stride / 3);
    for (int row = 0; row < rows; ++row) {
        const uint8_t* source = view.pixels + static_cast<size_t>(row) * view.stride;
        BYTE* destination = buffer + static_cast<size_t>(row) * static_cast<size_t>(stride);
        for (int column = 0; column < columns; ++column) {
            std::memcpy(destination + column * 3, source + column * 4, 3);
        }
    }
    surface->unlock(false);
    return rows;
}
