// A dialog shown on the test's X server and a person's hands on it: the
// dialog runs on a thread of its own, as an application's would, while the
// test reads its pixels and clicks and types through XTEST.
#pragma once

#include <xkbcommon/xkbcommon-keysyms.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include "display_fixture.h"
#include "platform/dialog_manager/dialog_manager.h"
#include "platform/windows/presenter_interface.h"
#include "platform/windows/window_geometry.h"
#include "platform/windows/window_manager.h"

namespace tavrin::testing {

// Runs open() on a thread of its own and learns the top-level dialog it
// shows.
class DialogOnDisplay {
  public:
    explicit DialogOnDisplay(std::function<INT_PTR()> open) {
        SetDialogAutomationHook(&DialogOnDisplay::hook, this);
        thread_ = std::thread([this, open] {
            result_ = open();
            finished_ = true;
        });
    }
    ~DialogOnDisplay() {
        if (!finished_ && dialog_ != nullptr) {
            PostMessageA(dialog_, WM_CLOSE, 0, 0);  // a failed test leaves it open
        }
        thread_.join();
        SetDialogAutomationHook(nullptr, nullptr);
    }
    DialogOnDisplay(const DialogOnDisplay&) = delete;
    DialogOnDisplay& operator=(const DialogOnDisplay&) = delete;

    // The dialog once it is on the screen, or 0.
    HWND shown() {
        eventually([&] {
            const HWND dialog = dialog_;
            return dialog != nullptr && platform::displayWindowOf(dialog) != 0;
        });
        return dialog_;
    }
    // Whether the dialog ended in time, and what its export returned.
    bool ended() {
        return eventually([&] { return finished_.load(); });
    }
    INT_PTR result() const { return result_; }

  private:
    static BOOL hook(HWND window, UINT event, void* context) {
        auto* self = static_cast<DialogOnDisplay*>(context);
        const auto record = platform::findWindow(window);
        if (event == DIALOG_AUTOMATION_CREATED && record && (record->style & WS_CHILD) == 0 &&
            self->dialog_ == nullptr) {
            self->dialog_ = window;
        }
        return FALSE;
    }

    std::atomic<HWND> dialog_{nullptr};
    std::atomic<bool> finished_{false};
    std::atomic<INT_PTR> result_{0};
    std::thread thread_;
};

// The visible control of a dialog (its pages included) with that id, or 0.
inline HWND findControl(HWND window, int id) {
    for (HWND child : platform::childWindows(window)) {
        if (!IsWindowVisible(child)) {
            continue;
        }
        if (GetDlgCtrlID(child) == id) {
            return child;
        }
        if (const HWND inside = findControl(child, id)) {
            return inside;
        }
    }
    return nullptr;
}

// Where a control lies in its top-level window's client area.
inline RECT placeInTopLevel(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    const LONG width = place.right - place.left;
    const LONG height = place.bottom - place.top;
    for (auto record = platform::findWindow(GetParent(control));
         record && (record->style & WS_CHILD) != 0; record = platform::findWindow(record->parent)) {
        const RECT frame = platform::frameOfStyle(record->style, record->exStyle);
        place.left += record->rect.left - frame.left;
        place.top += record->rect.top - frame.top;
    }
    return RECT{place.left, place.top, place.left + width, place.top + height};
}

// B, G, R of part of a top-level window's surface as the library holds it.
inline std::vector<uint8_t> surfacePixels(HWND topLevel, const RECT& part) {
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> all = libraryPixels(topLevel, width, height);
    std::vector<uint8_t> result;
    for (LONG y = std::max<LONG>(part.top, 0); y < std::min<LONG>(part.bottom, height); ++y) {
        for (LONG x = std::max<LONG>(part.left, 0); x < std::min<LONG>(part.right, width); ++x) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 3;
            result.insert(result.end(), all.begin() + at, all.begin() + at + 3);
        }
    }
    return result;
}

class DialogDisplayTest : public DisplayTest {
  protected:
    // The point of a control at (dx, dy) from its top left corner (the
    // middle when negative) on the screen.
    POINT onScreen(HWND dialog, HWND control, int dx = -1, int dy = -1) {
        const RECT place = placeInTopLevel(control);
        const XTestClient::Geometry window = client_->geometry(platform::displayWindowOf(dialog));
        return POINT{window.x + place.left + (dx < 0 ? (place.right - place.left) / 2 : dx),
                     window.y + place.top + (dy < 0 ? (place.bottom - place.top) / 2 : dy)};
    }
    // The middle of a trackbar's thumb on the screen.
    POINT thumbOf(HWND dialog, HWND trackbar) {
        const RECT place = placeInTopLevel(trackbar);
        const int width = place.right - place.left;
        const int height = place.bottom - place.top;
        const auto low = static_cast<int64_t>(SendMessageA(trackbar, TBM_GETRANGEMIN, 0, 0));
        const auto high = static_cast<int64_t>(SendMessageA(trackbar, TBM_GETRANGEMAX, 0, 0));
        const auto position = static_cast<int64_t>(SendMessageA(trackbar, TBM_GETPOS, 0, 0));
        const int inset = TAVRIN_TRACKBAR_INSET(height);
        const int64_t along =
            high > low ? (position - low) * (width - 2 * inset) / (high - low) : 0;
        return onScreen(dialog, trackbar, inset + static_cast<int>(along));
    }
    void click(POINT point) {
        client_->movePointer(point.x, point.y);
        client_->button(1, true);
        client_->button(1, false);
    }
    void drag(POINT from, POINT to) {
        client_->movePointer(from.x, from.y);
        client_->button(1, true);
        constexpr int kSteps = 6;
        for (int i = 1; i <= kSteps; ++i) {
            client_->movePointer(from.x + (to.x - from.x) * i / kSteps,
                                 from.y + (to.y - from.y) * i / kSteps);
        }
        client_->button(1, false);
    }
    // Presses and lets go of a key with the modifiers held.
    void press(uint32_t keysym, std::initializer_list<uint32_t> held = {}) {
        for (uint32_t modifier : held) {
            client_->key(client_->keycodeOf(modifier), true);
        }
        const uint8_t code = client_->keycodeOf(keysym);
        ASSERT_NE(code, 0) << keysym;
        client_->key(code, true);
        client_->key(code, false);
        for (uint32_t modifier : held) {
            client_->key(client_->keycodeOf(modifier), false);
        }
    }
    void type(const char* digits) {
        for (const char* c = digits; *c != '\0'; ++c) {
            press(XKB_KEY_0 + static_cast<uint32_t>(*c - '0'));
        }
    }
    // Gives the dialog's window the keyboard, as a window manager would.
    void focusKeyboard(HWND dialog) { client_->focus(platform::displayWindowOf(dialog)); }
    // Whether a top-level window came to be viewable on the server in time:
    // the library names its X window before the server has made it.
    bool viewableOnServer(HWND topLevel) {
        return eventually([&] {
            const xcb_window_t window = platform::displayWindowOf(topLevel);
            return window != 0 && !client_->pixels(window, 0, 0, 1, 1).empty();
        });
    }
    // The dialog once the server shows it, with the keyboard given to it.
    HWND shownWithKeyboard(DialogOnDisplay& open) {
        const HWND dialog = open.shown();
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(viewableOnServer(dialog));
        focusKeyboard(dialog);
        return dialog;
    }
};

}  // namespace tavrin::testing
