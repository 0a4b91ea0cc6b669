// Window services that only the library uses: device contexts of windows and
// the SDK's own module.
#pragma once

#include "platform/gdi_types.h"
#include "platform/win_types.h"

namespace tavrin::platform {

// The name by which applications and dialogs find the SDK's module.
constexpr const char* kSdkModuleName = "TavrinSdk_USB3_730QV.dll";
HMODULE sdkModule();

// A device context that draws into the window's client area; 0 for a window
// that does not exist. ReleaseDC deletes it.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

}  // namespace tavrin::platform
