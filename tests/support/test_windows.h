// Windows that tests make for themselves: a class of their own, top-level
// windows sized by their client area, and pictures copied into a window's
// client area as an application would draw them.
#pragma once

#include <gtest/gtest.h>

#include "TavrinPlatform.h"
#include "platform/core/win_types.h"
#include "platform/gdi/gdi_bitmap.h"
#include "platform/gdi/gdi_blit.h"
#include "platform/windows/window_device_context.h"

namespace tavrin::testing {

constexpr DWORD kTestTopLevelStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

// Registers className for procedure; a second registration in the process
// fails and changes nothing.
inline void registerWindowClass(const char* className, WNDPROC procedure = DefWindowProcA) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    RegisterClassExA(&windowClass);
}

// A top-level window of className at x, y whose client area is width x
// height; nullptr when it could not be made.
inline HWND createSizedTopLevel(const char* className, int width, int height,
                                DWORD style = kTestTopLevelStyle, int x = 0, int y = 0,
                                const char* title = "") {
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    return CreateWindowExA(0, className, title, style, x, y, outer.right - outer.left,
                           outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
}

// Copies a width x height 24-bit picture to the client origin of window with
// BitBlt, each B, G, R pixel set by fill(column, row, pixel), rows bottom
// first. Returns what BitBlt returned; false, failing the test, when the
// bitmap or the window's device context could not be had.
template <typename Fill>
bool blitPicture(HWND window, int width, int height, Fill fill) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        ADD_FAILURE() << "no bitmap of " << width << " x " << height;
        return false;
    }
    const int stride = (width * 3 + 3) & ~3;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            fill(column, row, static_cast<BYTE*>(bits) + row * stride + column * 3);
        }
    }
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HDC target = platform::GetDC(window);
    bool copied = false;
    if (target == nullptr) {
        ADD_FAILURE() << "the window has no device context";
    } else {
        copied = BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY) != FALSE;
        platform::ReleaseDC(window, target);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return copied;
}

}  // namespace tavrin::testing
