// Device contexts of windows, for the library's own drawing.
#pragma once

#include "platform/core/win_types.h"
#include "platform/gdi/gdi_types.h"

namespace tavrin::platform {

// A device context that draws into the window's client area; 0 for a window
// that does not exist. ReleaseDC deletes it.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

}  // namespace tavrin::platform
