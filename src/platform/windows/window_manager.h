// Window classes and windows. A window is a record behind an opaque handle
// that is never reused, so a stale handle is recognised. Every window belongs
// to the thread that created it; its procedure runs only on that thread
// (creation, destruction and dispatch of its messages).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/win_types.h"
#include "platform/windows/window_surface.h"

namespace tavrin::platform {

// State that a kind of window keeps beside its record (a control's items, a
// dialog's procedure). Records share it, so a copy of a record reaches it.
struct WindowExtra {
    virtual ~WindowExtra() = default;
};

struct WindowRecord {
    HWND handle = nullptr;
    DWORD ownerThread = 0;
    std::string className;
    WNDPROC procedure = nullptr;
    HWND parent = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // position in the parent's client area (screen for top level)
    std::string text;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    bool visible = false;
    // The application's own value (GWLP_USERDATA) and the window kind's state.
    LONG_PTR userData = 0;
    std::shared_ptr<WindowExtra> extra;
    // Pixels of a top-level window's client area; child windows have none.
    std::shared_ptr<SurfaceBuffer> surface;
};

// Client size of a window record.
SIZE clientSizeOf(const WindowRecord& record);

// A copy of the window's record, or nothing for a handle that is not a live
// window.
std::optional<WindowRecord> findWindow(HWND window);

// The extra state of a live window, or nullptr.
std::shared_ptr<WindowExtra> windowExtra(HWND window);

// Handles of the live windows whose parent is window, in creation order.
std::vector<HWND> childWindows(HWND window);

// Applies change to the live window's record under the manager's lock.
// Returns false when the window does not exist.
bool updateWindow(HWND window, const std::function<void(WindowRecord&)>& change);

}  // namespace tavrin::platform
