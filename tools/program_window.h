// The top-level window of a subcommand that shows one: its class registered
// for the window alone, and the record its procedure works on handed over
// with WM_CREATE.
#pragma once

#include "TavrinSdk.h"

namespace tavrin::cli {

struct ProgramWindowClass {
    const char* name;
    WNDPROC procedure;
    DWORD style;
};

// Registers the class, then creates its window, titled title, with a client
// area of width x height; record reaches the procedure with WM_CREATE (see
// createdWith). registered says whether the class is now registered, and so
// must be unregistered; nullptr when either step failed.
HWND createProgramWindow(const ProgramWindowClass& windowClass, const char* title, int width,
                         int height, void* record, bool& registered);

// Destroys the window (when there is one) and unregisters its class (when
// it was registered).
void destroyProgramWindow(const ProgramWindowClass& windowClass, HWND window, bool registered);

// The window's outer size for a client area of width x height.
SIZE programWindowSize(const ProgramWindowClass& windowClass, int width, int height);

// The record the window was created with, kept on WM_CREATE; nullptr for
// the messages before it.
template <typename Record>
Record* createdWith(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Record*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

}  // namespace tavrin::cli
