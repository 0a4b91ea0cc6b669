// The window class of a preview window: one class per window, registered
// just before the window is created and unregistered when it is destroyed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/win_types.h"

namespace tavrin::display {

// Child window inside the application's window.
constexpr const char* kChildTitle = "ActiveMovie Window";
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;  // 0x52000000
constexpr int kChildControlId = 6540;

// Top-level window when the application gave no parent.
constexpr const char* kTopLevelTitle = "Active Window";
constexpr DWORD kTopLevelStyle =
    WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;  // 0x16CF0000

// "VideoRenderer_%08x_%08x": owner is the address of the object that owns
// the window (its low 32 bits), salt the C library's next rand() plus
// timeGetTime(), so that every preview window gets a class of its own.
std::string formatPreviewClassName(uint32_t owner, uint32_t salt);

// The class name for a window owned by owner, drawing the salt from the
// calling thread's rand() generator and the millisecond clock.
std::string makePreviewClassName(const void* owner);

// Does nothing of its own: every message goes to DefWindowProcA.
LRESULT previewWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class description: no class style, no extra bytes, the program's own
// module, arrow cursor, black background, no icon or menu. className must
// outlive the registration call.
WNDCLASSEXA makePreviewWindowClass(const char* className);

}  // namespace tavrin::display
