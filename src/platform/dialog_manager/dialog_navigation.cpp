/*
 * Handles keyboard navigation in a modal dialog. The modal loop passes every posted message to
 * DialogNavigation::take before dispatching it, and a true result means the message was consumed.
 * Key messages aimed into the dialog are redirected to the focused control, and shiftHeld_ tracks
 * Shift from the key-down and key-up messages seen here. Tab, Enter, Escape, Space, the arrows
 * within radio groups and mnemonic letters then move the focus or press controls. The list of
 * candidate controls is rebuilt on each use from the visible, enabled windows in creation order,
 * and an open drop-down list keeps its keys and is closed whenever the focus leaves it.
 */
#include "platform/dialog_manager/dialog_navigation.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog_manager/dialog_controls.h"
#include "platform/dialog_manager/dialog_manager.h"
#include "platform/windows/window_manager.h"

namespace tavrin::platform {

namespace {

// 0 for a window that does not exist, so such a window is never a tab stop.
DWORD styleOf(HWND window) {
    const auto record = findWindow(window);
    return record ? record->style : 0;
}

// Non-buttons get all bits set, because BS_PUSHBUTTON is 0; returning 0 would make any window look
// like a push button.
DWORD buttonType(HWND window) {
    return isWindowOfClass(window, kButtonClass) ? styleOf(window) & BS_TYPEMASK : ~DWORD{0};
}

bool isPushButton(HWND window) {
    const DWORD type = buttonType(window);
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The visible, enabled controls of the dialog, pages included, in the
// order they were made.
void reachable(HWND window, std::vector<HWND>& out) {
    // A hidden, disabled or surfaceRoot window is skipped along with its whole subtree. A nested
    // dialog is not listed, but its controls are, in depth-first order.
    for (HWND child : childWindows(window)) {
        const auto record = findWindow(child);
        if (!record || !record->visible || record->surfaceRoot ||
            (record->style & WS_DISABLED) != 0) {
            continue;
        }
        if (!isDialog(child)) {
            out.push_back(child);
        }
        reachable(child, out);
    }
}

std::vector<HWND> reachableControls(HWND dialog) {
    std::vector<HWND> controls;
    reachable(dialog, controls);
    return controls;
}

bool isTabStop(HWND window) {
    return (styleOf(window) & WS_TABSTOP) != 0;
}

// The character a label's single '&' marks, lower case; 0 when none.
unsigned mnemonicOf(const std::string& text) {
    // "&&" is a literal ampersand and is stepped over. In "Save && &Quit" the pair is skipped and
    // 'q' is returned; a trailing '&' marks nothing.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') {
                return static_cast<unsigned>(std::tolower(static_cast<unsigned char>(text[i + 1])));
            }
            ++i;
        }
    }
    return 0;
}

// The combo box itself when it has the focus and its list is open, otherwise null.
HWND openDropDown(HWND focus) {
    return focus != nullptr && isWindowOfClass(focus, kComboBoxClass) &&
                   SendMessageA(focus, kGetDroppedState, 0, 0) != 0
               ? focus
               : nullptr;
}

bool isWithin(HWND window, HWND ancestor) {
    // The window itself counts as within.
    for (HWND at = window; at != nullptr; at = GetParent(at)) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

HWND currentFocus() {
    return focusOfThread(GetCurrentThreadId());
}

}  // namespace

void focusByKeyboard(HWND window) {
    SetFocus(window);
    if (isWindowOfClass(window, kEditClass)) {
        // The selection 0 to -1 covers the whole text.
        SendMessageA(window, EM_SETSEL, 0, -1);
    }
}

void DialogNavigation::focusFirst() {
    // When no reachable control is a tab stop, the focus stays where it is.
    for (HWND control : reachableControls(dialog_)) {
        if (isTabStop(control)) {
            focusByKeyboard(control);
            return;
        }
    }
}

bool DialogNavigation::take(MSG& msg) {
    const HWND focus = currentFocus();
    const bool key = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP ||
                     msg.message == WM_CHAR || msg.message == WM_SYSKEYDOWN ||
                     msg.message == WM_SYSKEYUP || msg.message == WM_SYSCHAR;
    // Both the message's window and the focus must lie in this dialog before the key is moved to
    // the focus.
    if (key && focus != nullptr && isWithin(msg.hwnd, dialog_) && isWithin(focus, dialog_)) {
        msg.hwnd = focus;
    }
    switch (msg.message) {
        case WM_LBUTTONDOWN:
            // A click anywhere but on the list closes it and does nothing else.
            if (const HWND combo = openDropDown(focus); combo != nullptr && msg.hwnd != combo) {
                const auto list =
                    reinterpret_cast<HWND>(SendMessageA(combo, kGetDroppedState, 0, 0));
                if (msg.hwnd != list) {
                    SendMessageA(combo, kShowDropDown, FALSE, 0);
                    return true;
                }
            }
            return false;
        case WM_KEYDOWN:
            // Shift is tracked here so that VK_TAB can tell forward from backward.
            if (msg.wParam == VK_SHIFT) {
                shiftHeld_ = true;
            }
            return takeKey(static_cast<UINT>(msg.wParam));
        case WM_KEYUP:
            if (msg.wParam == VK_SHIFT) {
                shiftHeld_ = false;
            }
            return false;
        case WM_SYSCHAR:
            return takeMnemonic(static_cast<UINT>(msg.wParam));
        case WM_CHAR:
            // Without Alt a letter is a mnemonic where it types nothing: an
            // edit types it, a drop-down goes to a line beginning with it.
            if (focus != nullptr && !isWindowOfClass(focus, kEditClass) &&
                !isWindowOfClass(focus, kComboBoxClass) &&
                std::isalnum(static_cast<int>(msg.wParam & 0x7F)) != 0 && msg.wParam < 0x80) {
                return takeMnemonic(static_cast<UINT>(msg.wParam));
            }
            return false;
        default:
            return false;
    }
}

bool DialogNavigation::takeKey(UINT key) {
    const HWND focus = currentFocus();
    // While a list is open, every key goes to the list, including Tab and Escape.
    if (openDropDown(focus) != nullptr) {
        return false;  // the open list takes its keys
    }
    switch (key) {
        case VK_TAB:
            moveFocus(shiftHeld_);
            return true;
        case VK_RETURN:
            // On a push button, Enter clicks it; anywhere else, the key goes to the dialog through
            // DialogInputKey.
            if (isPushButton(focus)) {
                DialogInputClick(focus);
            } else {
                DialogInputKey(dialog_, VK_RETURN);
            }
            return true;
        case VK_ESCAPE:
            DialogInputKey(dialog_, VK_ESCAPE);
            return true;
        case VK_SPACE:
            if (focus != nullptr && isWindowOfClass(focus, kButtonClass)) {
                DialogInputClick(focus);
                return true;
            }
            return false;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            // The arrows move within a group only from an automatic radio button; Left and Up step
            // backward.
            if (buttonType(focus) == BS_AUTORADIOBUTTON) {
                return stepRadio(focus, key == VK_LEFT || key == VK_UP);
            }
            return false;
        default:
            return false;
    }
}

void DialogNavigation::moveFocus(bool backwards) {
    // From the focus, which need not be a tab stop itself (a radio button
    // reached by the arrows), to the next tab stop either way round.
    const std::vector<HWND> controls = reachableControls(dialog_);
    const size_t count = controls.size();
    if (count == 0) {
        return;
    }
    const auto at = std::find(controls.begin(), controls.end(), currentFocus());
    // With the focus outside the list, the first step lands on an end. Forward from count-1 wraps
    // to 0; backward from 0 wraps to count-1.
    size_t index = at == controls.end() ? (backwards ? 0 : count - 1)
                                        : static_cast<size_t>(at - controls.begin());
    // At most count steps, so a lone tab stop that already has the focus is focused again.
    for (size_t step = 0; step < count; ++step) {
        index = backwards ? (index + count - 1) % count : (index + 1) % count;
        if (isTabStop(controls[index])) {
            focusByKeyboard(controls[index]);
            return;
        }
    }
}

bool DialogNavigation::stepRadio(HWND radio, bool backwards) {
    std::vector<HWND> group;
    // Disabled or hidden mates are skipped; the focused button must itself pass the same test.
    for (HWND mate : radioGroupOf(radio)) {
        if (IsWindowEnabled(mate) && IsWindowVisible(mate)) {
            group.push_back(mate);
        }
    }
    const auto at = std::find(group.begin(), group.end(), radio);
    if (at == group.end()) {
        return false;
    }
    const size_t index = static_cast<size_t>(at - group.begin());
    const HWND next =
        group[backwards ? (index + group.size() - 1) % group.size() : (index + 1) % group.size()];
    SetFocus(next);
    DialogInputClick(next);
    return true;
}

bool DialogNavigation::takeMnemonic(UINT character) {
    // Only ASCII characters can be mnemonics.
    if (character >= 0x80) {
        return false;
    }
    const unsigned wanted = static_cast<unsigned>(std::tolower(static_cast<int>(character)));
    const std::vector<HWND> controls = reachableControls(dialog_);
    // The controls marked with the character, by their place among the
    // controls, and what each reaches: a button itself, or the tab stop
    // after a label or group box (none when no tab stop follows it).
    std::vector<std::pair<size_t, HWND>> marked;
    for (size_t i = 0; i < controls.size(); ++i) {
        const HWND control = controls[i];
        // An edit or combo box never counts as marked, because its text is content, not a label.
        if (mnemonicOf(windowText(control)) != wanted || isWindowOfClass(control, kEditClass) ||
            isWindowOfClass(control, kComboBoxClass)) {
            continue;
        }
        if (isWindowOfClass(control, kButtonClass) && buttonType(control) != BS_GROUPBOX) {
            marked.emplace_back(i, control);
            continue;
        }
        const auto next = std::find_if(controls.begin() + static_cast<ptrdiff_t>(i) + 1,
                                       controls.end(), isTabStop);
        // A label or group box reaches the next tab stop after it in the list, or nothing.
        marked.emplace_back(i, next != controls.end() ? *next : nullptr);
    }
    if (marked.empty()) {
        return false;
    }
    // A single mark either clicks its button or focuses its target. With no target it still
    // consumes the character.
    if (marked.size() == 1) {
        const auto [at, target] = marked.front();
        if (target == controls[at]) {
            leaveOpenList();
            SetFocus(target);
            DialogInputClick(target);
        } else if (target != nullptr) {
            leaveOpenList();
            focusByKeyboard(target);
        }
        return true;
    }
    // Several share the character: each press goes on to the next of them
    // after the focus, round the dialog, and presses nothing.
    const auto focus = std::find(controls.begin(), controls.end(), currentFocus());
    // With the focus outside the list, from is the list size, so the search wraps to the first
    // mark. With marks at 2 and 5 and the focus at 2, the focus goes to 5; from 5, it goes back to
    // 2.
    const size_t from =
        focus == controls.end() ? controls.size() : static_cast<size_t>(focus - controls.begin());
    auto next = std::find_if(marked.begin(), marked.end(),
                             [&](const auto& mark) { return mark.first > from; });
    if (next == marked.end()) {
        next = marked.begin();
    }
    if (next->second != nullptr) {
        leaveOpenList();
        focusByKeyboard(next->second);
    }
    return true;
}

void DialogNavigation::leaveOpenList() {
    // The focus leaves the drop-down: its list closes untouched.
    if (const HWND combo = openDropDown(currentFocus())) {
        SendMessageA(combo, kShowDropDown, FALSE, 0);
    }
}

}  // namespace tavrin::platform
