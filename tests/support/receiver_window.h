// A hidden window whose messages go to procedure, for tests that receive the
// library's notifications on their own thread.
#pragma once

#include "TavrinPlatform.h"
#include "support/test_windows.h"

namespace tavrin::testing {

// Registers className (a second registration in the process fails and
// changes nothing) and creates a window of it; 0 when that fails.
inline HWND createReceiverWindow(const char* className, WNDPROC procedure) {
    registerWindowClass(className, procedure);
    return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tavrin::testing
