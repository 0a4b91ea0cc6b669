#include "platform/gdi/stock_objects.h"

namespace {

// Far above the handles the bitmap services hand out, so a stock handle is
// never mistaken for a bitmap or a device context.
constexpr uintptr_t kStockBrushBase = 0x7E000000u;
constexpr uintptr_t kArrowCursor = 0x7E100000u;

}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
    if (instance != nullptr || name != IDC_ARROW) {
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(kArrowCursor);
}

HGDIOBJ GetStockObject(int index) {
    if (index < WHITE_BRUSH || index > NULL_BRUSH) {
        return nullptr;
    }
    return reinterpret_cast<HGDIOBJ>(kStockBrushBase + static_cast<uintptr_t>(index));
}
