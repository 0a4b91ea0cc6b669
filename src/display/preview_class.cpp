/*
 * Builds the class name for each preview window and the WNDCLASSEXA that registers that window's
 * class. The window procedure leaves every message to DefWindowProcA. The static assertions tie
 * the header's style flag combinations to their literal values, so an edit to either one fails to
 * compile.
 */
#include "display/preview_class.h"

#include <cstdio>

#include "platform/core/clock.h"
#include "platform/core/crt_rand.h"
#include "platform/gdi/stock_objects.h"

namespace tavrin::display {

static_assert(kChildStyle == 0x52000000u);
static_assert(kTopLevelStyle == 0x16CF0000u);

std::string formatPreviewClassName(uint32_t owner, uint32_t salt) {
    char name[256];
    // Each %08x gives exactly eight hex digits, so the name always has 31 characters: owner 0x1a2b
    // and salt 5 give VideoRenderer_00001a2b_00000005.
    std::snprintf(name, sizeof name, "VideoRenderer_%08x_%08x", owner, salt);
    return name;
}

std::string makePreviewClassName(const void* owner) {
    // On a 64-bit build the high half of the address is dropped.
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner));
    // The unsigned sum wraps modulo 2^32.
    const uint32_t salt = static_cast<uint32_t>(platform::crtRand()) + timeGetTime();
    return formatPreviewClassName(address, salt);
}

LRESULT previewWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

WNDCLASSEXA makePreviewWindowClass(const char* className) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = 0;
    windowClass.lpfnWndProc = &previewWindowProcedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = className;
    windowClass.hIconSm = nullptr;
    return windowClass;
}

}  // namespace tavrin::display
