/*
 * Registers a class for one window and creates that window sized for the requested client area,
 * handing record over as its creation parameter. destroyProgramWindow undoes both steps, guided by
 * the registered flag that creation set.
 */
#include "program_window.h"

namespace tavrin::cli {

HWND createProgramWindow(const ProgramWindowClass& windowClass, const char* title, int width,
                         int height, void* record, bool& registered) {
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = windowClass.procedure;
    description.lpszClassName = windowClass.name;
    // When registration fails, no window is attempted and the caller has nothing to unregister.
    registered = RegisterClassExA(&description) != 0;
    if (!registered) {
        return nullptr;
    }
    const SIZE outer = programWindowSize(windowClass, width, height);
    // record becomes lpCreateParams, which createdWith stores with WM_CREATE.
    return CreateWindowExA(0, windowClass.name, title, windowClass.style, CW_USEDEFAULT,
                           CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, nullptr, record);
}

void destroyProgramWindow(const ProgramWindowClass& windowClass, HWND window, bool registered) {
    if (window != nullptr) {
        DestroyWindow(window);
    }
    if (registered) {
        UnregisterClassA(windowClass.name, nullptr);
    }
}

SIZE programWindowSize(const ProgramWindowClass& windowClass, int width, int height) {
    RECT outer{0, 0, width, height};
    // The rectangle is grown by the style's frame and caption with no menu; its width and height
    // then give the outer size.
    AdjustWindowRectEx(&outer, windowClass.style, FALSE, 0);
    return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

}  // namespace tavrin::cli
