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
    // Pixels of a top-level window's client area; child windows have none,
    // except those whose parent is another client's window on the display:
    // they are the top of their own picture.
    std::shared_ptr<SurfaceBuffer> surface;
    bool surfaceRoot = false;
    // Shown on the display by the presenter (see screen_presenter.h).
    bool presented = false;
    // Takes the pointer only where no sibling lies (group boxes, labels,
    // tab controls, which other controls sit on).
    bool behindSiblings = false;
    // For a window of another client on the display (WindowFromX11), its
    // id there; such a window has no class, no procedure and no pixels.
    uint32_t foreignWindow = 0;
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
// Returns false when the window does not exist. change must not call into
// the window manager or the presenter.
bool updateWindow(HWND window, const std::function<void(WindowRecord&)>& change);

// Adds a window without a class (a stand-in for another client's window)
// and returns its new handle.
HWND addWindowRecord(WindowRecord record);

// The live stand-in of another client's window with this id, or 0.
HWND findForeignWindow(uint32_t foreignWindow);

// The window that has the keyboard focus among the windows of a thread
// (SetFocus), or 0.
HWND focusOfThread(DWORD threadId);
// Gives the calling thread's focus to window; returns the earlier one.
HWND exchangeFocus(HWND window);

// Appends a message made by input to the queue of the window's thread,
// with the time and the pointer's screen position of the input.
bool postInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT point);

}  // namespace tavrin::platform
