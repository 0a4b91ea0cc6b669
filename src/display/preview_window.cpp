/*
 * Holds at most one preview window, with its class and device context, in a Created record guarded
 * by one mutex. create() and destroy() swap that record out under the lock and release its handles
 * after unlocking. draw() holds the lock for the whole frame, so a draw never uses handles that
 * are being released. release() frees the device context, the window and the class in that order.
 * A top-level window's outer size is derived from the wanted client area and centred on the
 * screen.
 */
#include "display/preview_window.h"

#include <algorithm>
#include <utility>

#include "display/preview_class.h"
#include "platform/windows/window_device_context.h"
#include "platform/windows/window_geometry.h"

namespace tavrin::display {

namespace {

// Outer rectangle of a top-level window whose client area is width x
// height, centred on the primary screen (never above or left of it).
bool centredTopLevel(int32_t width, int32_t height, PreviewRect& placement) {
    // The extended style 0 and FALSE for the menu match the top-level CreateWindowExA call below;
    // otherwise the client area would not come out as width x height.
    RECT frame{0, 0, width, height};
    if (!AdjustWindowRectEx(&frame, kTopLevelStyle, FALSE, 0)) {
        return false;
    }
    // In 64 bits: a frame size near the end of the 32-bit range makes an
    // outer size beyond it.
    const int64_t outerWidth = int64_t{frame.right} - frame.left;
    const int64_t outerHeight = int64_t{frame.bottom} - frame.top;
    // A 1920-pixel screen and a 656-pixel outer width give x = (1920 - 656) / 2 = 632; a window
    // wider than the screen is placed at 0.
    placement.x = platform::limitedToLong(
        std::max<int64_t>((GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2, 0));
    placement.y = platform::limitedToLong(
        std::max<int64_t>((GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2, 0));
    placement.width = platform::limitedToLong(outerWidth);
    placement.height = platform::limitedToLong(outerHeight);
    return true;
}

}  // namespace

// A null owner makes the class names carry this object's address.
PreviewWindow::PreviewWindow(const void* owner) : owner_(owner != nullptr ? owner : this) {}

PreviewWindow::~PreviewWindow() {
    destroy();
}

bool PreviewWindow::create(HWND parent, const PreviewRect& rect, int32_t frameWidth,
                           int32_t frameHeight, int32_t subSampleFactor) {
    // The new window takes the place of the one drawn so far (a stop leaves
    // that showing its last frame until now), so that any number of previews
    // holds one window.
    Created previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(current_, Created{});
    }
    // From here current_ is empty: every false return below leaves no window at all, the earlier
    // one included.
    release(previous);

    PreviewRect placement = rect;
    if (parent == nullptr) {
        // The factor is checked before it is used as a divisor; a 1280 x 960 frame with factor 2
        // asks for a 640 x 480 client area. With a parent, rect is used as given and the factor is
        // not looked at.
        if (subSampleFactor < 1 || !centredTopLevel(frameWidth / subSampleFactor,
                                                    frameHeight / subSampleFactor, placement)) {
            return false;
        }
    }

    Created fresh;
    fresh.className = makePreviewClassName(owner_);
    // windowClass points into fresh.className, so fresh must stay unmoved until registration is
    // done.
    const WNDCLASSEXA windowClass = makePreviewWindowClass(fresh.className.c_str());
    if (RegisterClassExA(&windowClass) == 0) {
        return false;
    }
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (parent != nullptr) {
        // For a child window the menu argument carries the control identifier.
        fresh.window = CreateWindowExA(
            0, fresh.className.c_str(), kChildTitle, kChildStyle, placement.x, placement.y,
            placement.width, placement.height, parent,
            reinterpret_cast<HMENU>(static_cast<uintptr_t>(kChildControlId)), instance, nullptr);
    } else {
        fresh.window = CreateWindowExA(0, fresh.className.c_str(), kTopLevelTitle, kTopLevelStyle,
                                       placement.x, placement.y, placement.width, placement.height,
                                       nullptr, nullptr, instance, nullptr);
    }
    if (fresh.window == nullptr) {
        // Nothing uses the class: do not leave it registered.
        UnregisterClassA(fresh.className.c_str(), instance);
        return false;
    }
    SetFocus(fresh.window);
    ShowWindow(fresh.window, SW_SHOW);
    // A window whose update or device context failed is still stored, so the next create() or
    // destroy() releases it; draw() then gets a null device context.
    const bool updated = UpdateWindow(fresh.window) != FALSE;
    if (updated) {
        fresh.dc = platform::GetDC(fresh.window);
    }
    const bool complete = updated && fresh.dc != nullptr;
    std::lock_guard lock(mutex_);
    current_ = std::move(fresh);
    return complete;
}

DrawPath PreviewWindow::draw(imaging::ImageSet& images, int colourModeIndex) {
    std::lock_guard lock(mutex_);
    // The lock stays held through drawFrame, which also uses tables_, so create() and destroy()
    // wait for the frame in progress.
    return drawFrame(current_.window, current_.dc, images, colourModeIndex, tables_);
}

void PreviewWindow::destroy() {
    Created current;
    {
        // A draw in progress finishes first; later draws find no window.
        std::lock_guard lock(mutex_);
        current = std::exchange(current_, Created{});
    }
    release(current);
}

// Order matters: the device context belongs to the window, and a class cannot be unregistered
// while a window of it exists. Each handle is zeroed after release, so releasing a record twice
// does nothing.
void PreviewWindow::release(Created& created) {
    if (created.dc != nullptr) {
        platform::ReleaseDC(created.window, created.dc);
        created.dc = nullptr;
    }
    if (created.window != nullptr) {
        DestroyWindow(created.window);
        created.window = nullptr;
    }
    if (!created.className.empty()) {
        UnregisterClassA(created.className.c_str(), GetModuleHandleA(nullptr));
        created.className.clear();
    }
}

bool PreviewWindow::isVisibleWithClientArea(int32_t& width, int32_t& height) const {
    std::lock_guard lock(mutex_);
    RECT client{};
    if (current_.dc == nullptr || !IsWindowVisible(current_.window) ||
        !GetClientRect(current_.window, &client)) {
        return false;
    }
    // A client rect such as {0, 0, 0, 480} counts as empty; width and height are written only on
    // success.
    if (client.right - client.left <= 0 || client.bottom - client.top <= 0) {
        return false;
    }
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
}

bool PreviewWindow::prepareDisplay(imaging::ImageSet& images, int colourModeIndex) const {
    int32_t width = 0;
    int32_t height = 0;
    if (!isVisibleWithClientArea(width, height)) {
        // Nothing to size is not a failure, so the caller goes on.
        return true;
    }
    // The lock was released inside isVisibleWithClientArea, so the size is that of the window at
    // the check.
    return images.prepareDisplay(colourModeIndex, width, height);
}

HWND PreviewWindow::window() const {
    // The handle returned is valid only until the next create() or destroy() releases it.
    std::lock_guard lock(mutex_);
    return current_.window;
}

HDC PreviewWindow::deviceContext() const {
    std::lock_guard lock(mutex_);
    return current_.dc;
}

std::string PreviewWindow::className() const {
    std::lock_guard lock(mutex_);
    return current_.className;
}

}  // namespace tavrin::display
