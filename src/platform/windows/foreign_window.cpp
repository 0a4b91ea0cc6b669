// Windows of other clients of the display (an application's widget made
// with another toolkit) as parents of the library's windows.
#include "platform/windows/message_queue.h"
#include "platform/windows/screen_presenter.h"
#include "platform/windows/window_manager.h"

HWND WindowFromX11(uint32_t xid) {
    using namespace tavrin::platform;
    if (xid == 0) {
        return nullptr;
    }
    if (const HWND existing = findForeignWindow(xid)) {
        return existing;
    }
    currentThreadQueue();
    WindowRecord record;
    record.ownerThread = GetCurrentThreadId();
    record.style = WS_VISIBLE;
    record.visible = true;
    record.foreignWindow = xid;
    const HWND window = addWindowRecord(std::move(record));
    // Without a display the stand-in has no size, and a preview inside it
    // draws into memory alone, as every window does then.
    SIZE size{};
    switch (adoptForeignWindow(window, xid, size)) {
        case Adoption::Adopted:
            updateWindow(window, [&](WindowRecord& r) { r.rect = RECT{0, 0, size.cx, size.cy}; });
            return window;
        case Adoption::Headless:
            return window;
        case Adoption::Missing:
            DestroyWindow(window);
            return nullptr;
    }
    return window;
}
