#include "platform/windows/presented_input.h"

#include <optional>
#include <unordered_map>

#include "platform/windows/window_geometry.h"
#include "platform/windows/window_manager.h"
#include "platform/windows/window_surface.h"

namespace tavrin::platform {

namespace {

// The flags of the platform's mouse messages (MK_*) are the held buttons
// and modifiers of the input, less the Alt key that has none.
constexpr uint32_t kMouseFlags = TAVRIN_HELD_LEFT | TAVRIN_HELD_RIGHT | TAVRIN_HELD_SHIFT |
                                 TAVRIN_HELD_CONTROL | TAVRIN_HELD_MIDDLE;
// Key messages' lParam: repeat count 1, the scan code from bit 16, the
// Alt in bit 29, the previous state in bit 30 and the transition in bit 31.
constexpr LPARAM kKeyRepeatOnce = 1;
constexpr int kScanCodeShift = 16;
constexpr LPARAM kAltDown = LPARAM{1} << 29;
constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;
constexpr LPARAM kKeyReleased = LPARAM{1} << 31;

struct Hit {
    HWND window;
    LONG x;
    LONG y;
};

bool enabled(const WindowRecord& record) {
    return (record.style & WS_DISABLED) == 0;
}

// The deepest visible, enabled child window under a point of window's
// client area, with the point in its own client area. Children are looked
// at in creation order, the first one created lying on top, except that
// one behind its siblings takes the point only where none of them lies.
Hit hitTest(HWND window, LONG x, LONG y) {
    std::optional<WindowRecord> behind;
    for (HWND child : childWindows(window)) {
        auto record = findWindow(child);
        if (!record || !record->visible || !enabled(*record) || record->surfaceRoot) {
            continue;
        }
        const RECT& r = record->rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            if (record->behindSiblings) {
                if (!behind) {
                    behind = std::move(record);
                }
                continue;
            }
            behind = std::move(record);
            break;
        }
    }
    if (!behind) {
        return Hit{window, x, y};
    }
    const RECT frame = frameOfStyle(behind->style, behind->exStyle);
    return hitTest(behind->handle, limitedSum(x, frame.left - int64_t{behind->rect.left}),
                   limitedSum(y, frame.top - int64_t{behind->rect.top}));
}

// Where window's client area begins in the client area of the shown window
// that holds it; nothing when it does not lie in that one.
std::optional<POINT> originIn(HWND window, HWND shown) {
    int64_t x = 0;
    int64_t y = 0;
    for (auto record = findWindow(window); record; record = findWindow(record->parent)) {
        if (record->handle == shown) {
            return POINT{limitedSum(x, 0), limitedSum(y, 0)};
        }
        if (record->surfaceRoot) {
            return std::nullopt;
        }
        const RECT frame = frameOfStyle(record->style, record->exStyle);
        x += int64_t{record->rect.left} - frame.left;
        y += int64_t{record->rect.top} - frame.top;
    }
    return std::nullopt;
}

// The window a button went down on, per shown window, until every button
// is up again: it takes the pointer's input meanwhile, as the display
// server's own grab does, even before its thread has seen the press.
// Touched on the presenter thread alone.
std::unordered_map<HWND, HWND>& pressTargets() {
    static auto* targets = new std::unordered_map<HWND, HWND>;  // used until exit
    return *targets;
}

Hit inWindow(HWND target, HWND shown, LONG x, LONG y) {
    if (const auto origin = originIn(target, shown)) {
        return Hit{target, limitedSum(x, -int64_t{origin->x}), limitedSum(y, -int64_t{origin->y})};
    }
    return Hit{nullptr, 0, 0};
}

// The window that takes a pointer input: the one a button went down on
// while a button is held, else the one under the pointer.
Hit pointerTarget(const WindowRecord& shown, const TavrinInput& input) {
    constexpr uint32_t kButtons = TAVRIN_HELD_LEFT | TAVRIN_HELD_MIDDLE | TAVRIN_HELD_RIGHT;
    auto& pressed = pressTargets();
    const auto it = pressed.find(shown.handle);
    const HWND pressTarget = it != pressed.end() ? it->second : nullptr;
    Hit hit{nullptr, 0, 0};
    if (pressTarget != nullptr) {
        hit = inWindow(pressTarget, shown.handle, input.x, input.y);
    }
    if (hit.window == nullptr) {
        hit = hitTest(shown.handle, input.x, input.y);
    }
    if (input.kind == TAVRIN_INPUT_BUTTON_DOWN && pressTarget == nullptr) {
        pressed[shown.handle] = hit.window;
    } else if (input.kind == TAVRIN_INPUT_BUTTON_UP && (input.held & kButtons) == 0) {
        pressed.erase(shown.handle);
    }
    return hit;
}

bool isWithin(HWND window, HWND ancestor) {
    for (auto record = findWindow(window); record; record = findWindow(record->parent)) {
        if (record->handle == ancestor) {
            return true;
        }
        if (record->surfaceRoot) {
            return false;
        }
    }
    return false;
}

// Keys go to the owning thread's focus window when it lies in this window,
// else to the window itself; nowhere when that one is disabled.
HWND keyTarget(const WindowRecord& shown) {
    const HWND focus = focusOfThread(shown.ownerThread);
    if (focus == nullptr || !isWithin(focus, shown.handle)) {
        return shown.handle;
    }
    const auto record = findWindow(focus);
    return record && enabled(*record) ? focus : nullptr;
}

void postPointer(const TavrinInput& input, const WindowRecord& shown) {
    const Hit hit = pointerTarget(shown, input);
    const POINT screen{input.screenX, input.screenY};
    const WPARAM flags = input.held & kMouseFlags;
    switch (input.kind) {
        case TAVRIN_INPUT_POINTER_MOVE:
            postInputMessage(hit.window, WM_MOUSEMOVE, flags, MAKELPARAM(hit.x, hit.y), screen);
            return;
        case TAVRIN_INPUT_BUTTON_DOWN:
        case TAVRIN_INPUT_BUTTON_UP: {
            const bool down = input.kind == TAVRIN_INPUT_BUTTON_DOWN;
            UINT message = 0;
            switch (input.button) {
                case TAVRIN_BUTTON_LEFT:
                    message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                    break;
                case TAVRIN_BUTTON_RIGHT:
                    message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                    break;
                case TAVRIN_BUTTON_MIDDLE:
                    message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                    break;
                default:
                    return;
            }
            postInputMessage(hit.window, message, flags, MAKELPARAM(hit.x, hit.y), screen);
            return;
        }
        case TAVRIN_INPUT_WHEEL:
            // The wheel's position is on the screen, as the platform has it.
            postInputMessage(hit.window, input.horizontal != 0 ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
                             MAKEWPARAM(flags, input.wheelDelta),
                             MAKELPARAM(input.screenX, input.screenY), screen);
            return;
        default:
            return;
    }
}

void postKey(const TavrinInput& input, const WindowRecord& shown) {
    const HWND target = keyTarget(shown);
    if (target == nullptr) {
        return;
    }
    const POINT screen{input.screenX, input.screenY};
    LPARAM flags = kKeyRepeatOnce | (LPARAM{input.scanCode & 0xFF} << kScanCodeShift);
    // Keys with Alt held are the system's (menus, mnemonics).
    const bool alt = (input.held & TAVRIN_HELD_ALT) != 0;
    flags |= alt ? kAltDown : 0;
    if (input.kind == TAVRIN_INPUT_KEY_UP) {
        flags |= kKeyWasDown | kKeyReleased;
        if (input.virtualKey != 0) {
            postInputMessage(target, alt ? WM_SYSKEYUP : WM_KEYUP, input.virtualKey, flags, screen);
        }
        return;
    }
    flags |= input.repeated != 0 ? kKeyWasDown : 0;
    if (input.virtualKey != 0) {
        postInputMessage(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, input.virtualKey, flags, screen);
    }
    if (input.character != 0) {
        postInputMessage(target, alt ? WM_SYSCHAR : WM_CHAR, input.character, flags, screen);
    }
}

}  // namespace

void deliverInput(HWND window, const TavrinInput& input) {
    const auto shown = findWindow(window);
    if (!shown || !enabled(*shown)) {
        return;
    }
    switch (input.kind) {
        case TAVRIN_INPUT_CLOSE:
            postInputMessage(window, WM_CLOSE, 0, 0, POINT{input.screenX, input.screenY});
            return;
        case TAVRIN_INPUT_FOCUS_IN:
        case TAVRIN_INPUT_FOCUS_OUT:
            if (const HWND target = keyTarget(*shown)) {
                postInputMessage(target,
                                 input.kind == TAVRIN_INPUT_FOCUS_IN ? WM_SETFOCUS : WM_KILLFOCUS,
                                 0, 0, POINT{input.screenX, input.screenY});
            }
            return;
        case TAVRIN_INPUT_KEY_DOWN:
        case TAVRIN_INPUT_KEY_UP:
            postKey(input, *shown);
            return;
        default:
            postPointer(input, *shown);
            return;
    }
}

void placeFromDisplay(HWND window, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool positionKnown) {
    bool resized = false;
    bool moved = false;
    bool hasProcedure = false;
    POINT origin{};
    updateWindow(window, [&](WindowRecord& record) {
        const RECT frame = frameOfStyle(record.style, record.exStyle);
        const SIZE client = clientSizeOf(record);
        const LONG oldX = limitedSum(record.rect.left, -int64_t{frame.left});
        const LONG oldY = limitedSum(record.rect.top, -int64_t{frame.top});
        origin = positionKnown ? POINT{x, y} : POINT{oldX, oldY};
        resized = client.cx != width || client.cy != height;
        moved = origin.x != oldX || origin.y != oldY;
        record.rect = RECT{limitedSum(origin.x, frame.left), limitedSum(origin.y, frame.top),
                           limitedSum(int64_t{origin.x} + width, frame.right),
                           limitedSum(int64_t{origin.y} + height, frame.bottom)};
        fitSurface(record);
        hasProcedure = record.procedure != nullptr;
    });
    if (!hasProcedure) {
        return;
    }
    if (resized) {
        postInputMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height), POINT{});
    }
    if (moved) {
        postInputMessage(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y), POINT{});
    }
}

}  // namespace tavrin::platform
