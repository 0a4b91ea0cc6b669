/*
 * Implements the dialog controls as window classes. Each procedure except the static text's keeps
 * its state in the window record's extra slot, attaches it on WM_CREATE and fetches it by type
 * with a dynamic cast; a window whose state has another type falls to the default procedure.
 * Controls turn pointer and key messages into state changes and into the WM_COMMAND, WM_NOTIFY or
 * scroll notifications their parents expect. Drop-downs and tabs pick through DialogInputPick, so
 * a person and the automation notify alike. The painter reads controls through pictureOf and
 * returns measured edges through keepPaintedEdges.
 */
#include "platform/dialog_manager/dialog_controls.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/windows/message_queue.h"
#include "platform/windows/presenter_interface.h"
#include "platform/windows/window_manager.h"
#include "platform/windows/window_surface.h"

namespace tavrin::platform {

namespace {

// Null when the window has no extra state or its state is of another type, so each procedure tests
// the result before using it.
template <typename State>
std::shared_ptr<State> stateOf(HWND window) {
    return std::dynamic_pointer_cast<State>(windowExtra(window));
}

// Replaces whatever extra state the window had with a default-constructed State.
template <typename State>
void attachState(HWND window) {
    updateWindow(window, [](WindowRecord& record) { record.extra = std::make_shared<State>(); });
}

// Returns 0 for an unknown window, so every style test on it finds no flag set.
DWORD styleOf(HWND window) {
    const auto record = findWindow(window);
    return record ? record->style : 0;
}

// The control lies behind its siblings for the pointer (see WindowRecord).
void putBehindSiblings(HWND window) {
    updateWindow(window, [](WindowRecord& record) { record.behindSiblings = true; });
}

// A point of a mouse message, in the window's client area.
POINT pointOf(LPARAM lParam) {
    // The macros sign-extend the 16-bit halves, so a point left of or above the client area has
    // negative coordinates.
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

SIZE clientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    // The client rectangle starts at 0,0, so its right and bottom edges are the width and height.
    return SIZE{client.right, client.bottom};
}

bool inside(HWND window, POINT point) {
    const SIZE size = clientSize(window);
    return point.x >= 0 && point.y >= 0 && point.x < size.cx && point.y < size.cy;
}

// A child window's menu handle carries its control identifier.
int idOf(const WindowRecord& record) {
    return static_cast<int>(reinterpret_cast<intptr_t>(record.menu));
}

// Sends code with the control's id to the parent; a control that has no parent, or that the window
// manager does not know, sends nothing.
void commandToParent(HWND control, WORD code) {
    const auto record = findWindow(control);
    if (!record || record->parent == nullptr) {
        return;
    }
    SendMessageA(record->parent, WM_COMMAND, MAKEWPARAM(idOf(*record), code),
                 reinterpret_cast<LPARAM>(control));
}

// The WORD parameter cuts the position to 16 bits: position 70000 arrives as 4464.
void scrollToParent(HWND control, UINT message, WORD code, WORD position) {
    const HWND parent = GetParent(control);
    if (parent != nullptr) {
        SendMessageA(parent, message, MAKEWPARAM(code, position),
                     reinterpret_cast<LPARAM>(control));
    }
}

// Takes a 64-bit value so that a step from the end of the 32-bit range can be
// limited instead of wrapping round.
int limited(int64_t value, int low, int high) {
    if (value > high) {
        value = high;
    }
    if (value < low) {
        value = low;
    }
    return static_cast<int>(value);
}

// Copies at most bufferSize - 1 bytes, always terminates, and returns the bytes copied without the
// terminator: "hello" into 4 bytes gives "hel" and 3.
size_t copyText(const std::string& text, char* buffer, size_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0) {
        return 0;
    }
    const size_t count = std::min(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

// ---- Buttons -----------------------------------------------------------

struct ButtonState : WindowExtra {
    UINT check = BST_UNCHECKED;
    bool pressed = false;   // shown pressed: the pointer's button is held on it
    bool tracking = false;  // the pointer's button went down on it
};

}  // namespace

// The group runs from the nearest sibling at or before the button that has WS_GROUP (or from the
// first sibling) up to the next sibling with WS_GROUP, which is excluded. Only auto radio buttons
// within it count. A button that is not among its parent's children gets an empty group.
std::vector<HWND> radioGroupOf(HWND button) {
    const auto siblings = childWindows(GetParent(button));
    const auto at = std::find(siblings.begin(), siblings.end(), button);
    if (at == siblings.end()) {
        return {};
    }
    auto first = at;
    while (first != siblings.begin() && (styleOf(*first) & WS_GROUP) == 0) {
        --first;
    }
    std::vector<HWND> group;
    for (auto it = first; it != siblings.end(); ++it) {
        const DWORD style = styleOf(*it);
        if (it != first && (style & WS_GROUP) != 0) {
            break;
        }
        if (isWindowOfClass(*it, kButtonClass) && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
            group.push_back(*it);
        }
    }
    return group;
}

namespace {

// Plain check boxes and radio buttons keep their check here; the parent gets BN_CLICKED for every
// type.
void clickButton(HWND button) {
    const DWORD type = styleOf(button) & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) {
        if (auto state = stateOf<ButtonState>(button)) {
            state->check = state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        }
    } else if (type == BS_AUTORADIOBUTTON) {
        for (HWND mate : radioGroupOf(button)) {
            if (auto state = stateOf<ButtonState>(mate)) {
                state->check = mate == button ? BST_CHECKED : BST_UNCHECKED;
            }
        }
    }
    commandToParent(button, BN_CLICKED);
}

// A click is a press and a release on the button; sliding off it before
// the release takes the click back.
LRESULT buttonPointer(HWND window, UINT message, LPARAM lParam) {
    const auto state = stateOf<ButtonState>(window);
    if (!state || (styleOf(window) & BS_TYPEMASK) == BS_GROUPBOX) {
        return 0;
    }
    // Only WM_LBUTTONUP reaches the default branch. A release counts as a click only when the
    // press was on the button and the release point lies inside it.
    switch (message) {
        case WM_LBUTTONDOWN:
            SetFocus(window);
            state->tracking = state->pressed = true;
            return 0;
        case WM_MOUSEMOVE:
            state->pressed = state->tracking && inside(window, pointOf(lParam));
            return 0;
        default: {
            const bool click = state->tracking && inside(window, pointOf(lParam));
            state->tracking = state->pressed = false;
            if (click) {
                clickButton(window);
            }
            return 0;
        }
    }
}

LRESULT buttonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            attachState<ButtonState>(window);
            // A group box lies behind its siblings, so the controls placed over it get the pointer
            // first.
            if ((styleOf(window) & BS_TYPEMASK) == BS_GROUPBOX) {
                putBehindSiblings(window);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            return buttonPointer(window, message, lParam);
        case BM_GETCHECK: {
            const auto state = stateOf<ButtonState>(window);
            return state ? state->check : BST_UNCHECKED;
        }
        case BM_SETCHECK:
            if (auto state = stateOf<ButtonState>(window)) {
                // Any value other than BST_CHECKED, including the indeterminate state, unchecks
                // the button.
                state->check = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
            }
            return 0;
        case BM_CLICK:
            clickButton(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Static texts ----------------------------------------------------------

LRESULT staticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        // Static texts also lie behind their siblings, so they never take the pointer from a
        // control placed over them.
        putBehindSiblings(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---- Edits -------------------------------------------------------------------

// The caret and the selection, as byte offsets into the window's UTF-8
// text, always at the start of a character: the selection runs between
// the anchor and the caret.
struct EditState : WindowExtra {
    size_t anchor = 0;
    size_t caret = 0;
    // The text as the display last painted it, and where (from the
    // window's left edge) each of its byte offsets lay; empty without a
    // display.
    std::string paintedText;
    std::vector<int32_t> boundaries;
    bool selecting = false;  // the pointer's button went down in it
    // The last press, for telling a double click.
    std::chrono::steady_clock::time_point pressedAt;
    // This point lies far outside the window, so the first press cannot count as the second half
    // of a double click.
    POINT pressedWhere{-1000, -1000};
    size_t low() const { return std::min(anchor, caret); }
    size_t high() const { return std::max(anchor, caret); }
    void placeCaret(size_t at) { anchor = caret = at; }
};

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a character.
bool continuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The start of the character before (or after) at.
size_t previousCharacter(const std::string& text, size_t at) {
    // Steps back at least one byte and then on over continuation bytes; at 0 the offset stays at
    // 0.
    while (at > 0 && continuationByte(text[--at])) {
    }
    return at;
}
size_t nextCharacter(const std::string& text, size_t at) {
    // Steps forward at least one byte. Reading text[size] gives the string's terminating zero,
    // which is not a continuation byte, and the result is clamped to the size.
    while (at < text.size() && continuationByte(text[++at])) {
    }
    return std::min(at, text.size());
}

// An offset from a message, inside the text and at a character's start.
size_t offsetIn(const std::string& text, intptr_t value) {
    // A negative value means the end of the text. A value inside a character moves back to its
    // start: offset 2 in "aé" (a, C3, A9) becomes 1.
    size_t at = value < 0 ? text.size() : std::min(static_cast<size_t>(value), text.size());
    while (at > 0 && at < text.size() && continuationByte(text[at])) {
        --at;
    }
    return at;
}

// Stores the text directly and then sends EN_CHANGE. This skips the edit's own WM_SETTEXT
// handling, so the caret is not moved to the end.
void replaceText(HWND edit, std::string text) {
    updateWindow(edit, [&](WindowRecord& r) { r.text = std::move(text); });
    commandToParent(edit, EN_CHANGE);
}

// One typed character in place of the selection, or Backspace (or Delete,
// forward) taking the selection or the character beside the caret; false
// when the edit refuses it.
bool typeCharacter(HWND edit, unsigned char character, bool forward = false) {
    const auto record = findWindow(edit);
    const auto state = stateOf<EditState>(edit);
    if (!record || !state || (record->style & ES_READONLY) != 0) {
        return false;
    }
    // The work is done on a copy, so a refused character leaves the text and the selection
    // untouched.
    std::string text = record->text;
    // The offsets are clamped in case the text is shorter than the stored caret or anchor.
    size_t low = std::min(state->low(), text.size());
    size_t high = std::min(state->high(), text.size());
    if (character == VK_BACK) {
        // With no selection, Backspace takes the character before the caret and Delete the one
        // after. At either end of the text nothing is erased, but EN_CHANGE is still sent.
        if (low == high) {
            low = forward ? low : previousCharacter(text, low);
            high = forward ? nextCharacter(text, high) : high;
        }
        text.erase(low, high - low);
        state->placeCaret(low);
    } else {
        const bool digit = character >= '0' && character <= '9';
        // Control characters (Delete types 0x7F) are no text.
        constexpr unsigned char kDeleteCharacter = 0x7F;
        if (character < 0x20 || character == kDeleteCharacter ||
            ((record->style & ES_NUMBER) != 0 && !digit)) {
            return false;
        }
        // A single byte replaces the selection and the caret goes after it: in "123" with "2"
        // selected, typing "9" gives "193" with the caret at 2.
        text.replace(low, high - low, 1, static_cast<char>(character));
        state->placeCaret(low + 1);
    }
    replaceText(edit, std::move(text));
    return true;
}

// The keys that move the caret. Alone they give up the selection (an
// arrow leaves the caret at the selection's end it points to); with Shift
// the caret moves from where it is and the selection runs from the anchor
// to it.
void moveCaret(HWND edit, WPARAM key) {
    const auto state = stateOf<EditState>(edit);
    if (!state) {
        return;
    }
    // Shift is read from the keyboard state kept for this thread, not from the message.
    const std::string text = windowText(edit);
    const bool extend = keyDownForThread(VK_SHIFT);
    const bool collapse = !extend && state->anchor != state->caret;
    // End leaves the caret at the text's end through the default branch.
    size_t to = text.size();
    switch (key) {
        case VK_LEFT:
            to = collapse ? state->low() : previousCharacter(text, state->caret);
            break;
        case VK_RIGHT:
            to = collapse ? state->high() : nextCharacter(text, state->caret);
            break;
        case VK_HOME:
            to = 0;
            break;
        default:
            break;
    }
    state->caret = to;
    if (!extend) {
        state->anchor = to;
    }
}

// The character boundary nearest to x (in the client area) where the
// text was last painted; the end of the text when it has not been painted
// as it is now (no display, or a change not shown yet).
size_t boundaryAt(HWND edit, const EditState& state, int x) {
    const std::string text = windowText(edit);
    const auto record = findWindow(edit);
    // The boundaries hold one place for each byte offset plus one for the end, so they fit only
    // while the text is the one last painted.
    if (!record || state.paintedText != text || state.boundaries.size() != text.size() + 1) {
        return text.size();
    }
    // The painted places are measured from the window's edge, outside
    // its border.
    const int64_t inWindow = int64_t{x} - frameOfStyle(record->style, record->exStyle).left;
    size_t nearest = text.size();
    int64_t distance = INT64_MAX;
    // Only offsets at the start of a character are candidates, and the end offset is always one.
    // On a tie the earlier offset wins, since only a strictly smaller distance replaces the
    // current one.
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && continuationByte(text[at])) {
            continue;
        }
        const int64_t away = std::abs(inWindow - state.boundaries[at]);
        if (away < distance) {
            nearest = at;
            distance = away;
        }
    }
    return nearest;
}

// A second press this soon after the first, about where it was, is a
// double click.
constexpr auto kDoubleClickTime = std::chrono::milliseconds(500);
constexpr int kDoubleClickSlop = 2;

bool secondPress(EditState& state, POINT where) {
    const auto now = std::chrono::steady_clock::now();
    // The time since the last press and the distance in each coordinate must all be within the
    // limits; a press 3 pixels off in x starts afresh.
    const bool twice = now - state.pressedAt <= kDoubleClickTime &&
                       std::abs(where.x - state.pressedWhere.x) <= kDoubleClickSlop &&
                       std::abs(where.y - state.pressedWhere.y) <= kDoubleClickSlop;
    // A third press starts again.
    state.pressedAt = twice ? std::chrono::steady_clock::time_point{} : now;
    state.pressedWhere = where;
    return twice;
}

// A press puts the caret at the pointer (Shift keeps the anchor); moving
// with the button held selects from the press to the pointer. A double
// click selects everything.
LRESULT editPointer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto state = stateOf<EditState>(window);
    if (!state) {
        return 0;
    }
    switch (message) {
        case WM_LBUTTONDOWN:
            SetFocus(window);
            // A double click selects everything and ends any drag selection, so moving the pointer
            // afterwards does not shrink the selection.
            if (secondPress(*state, pointOf(lParam))) {
                state->anchor = 0;
                state->caret = windowText(window).size();
                state->selecting = false;
                return 0;
            }
            // Without a painted layout the caret goes to the end of the text (see boundaryAt).
            state->caret = boundaryAt(window, *state, GET_X_LPARAM(lParam));
            if ((wParam & MK_SHIFT) == 0) {
                state->anchor = state->caret;
            }
            state->selecting = true;
            return 0;
        case WM_MOUSEMOVE:
            // Only a drag that started in this edit, with the left button still down, moves the
            // caret; the anchor stays where the press put it.
            if (state->selecting && (wParam & MK_LBUTTON) != 0) {
                state->caret = boundaryAt(window, *state, GET_X_LPARAM(lParam));
            }
            return 0;
        default:
            state->selecting = false;
            return 0;
    }
}

LRESULT editProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            attachState<EditState>(window);
            if (auto state = stateOf<EditState>(window)) {
                state->placeCaret(windowText(window).size());
            }
            return 0;
        case WM_SETTEXT: {
            // The default procedure stores the text first, so the caret placed at the end and the
            // EN_CHANGE the parent gets both reflect the new text.
            const LRESULT done = DefWindowProcA(window, message, wParam, lParam);
            if (auto state = stateOf<EditState>(window)) {
                state->placeCaret(windowText(window).size());
            }
            commandToParent(window, EN_CHANGE);
            return done;
        }
        // Returns 1 only when the character changed the text, which is how DialogInputType sees
        // refusals.
        case WM_CHAR:
            // Characters beyond ASCII come as Unicode; the edits here take
            // numbers, and the rest are left alone.
            return wParam < 0x80 && typeCharacter(window, static_cast<unsigned char>(wParam)) ? 1
                                                                                              : 0;
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN) {
                // The arrows step the up-down whose buddy this is.
                if (const HWND upDown = upDownOfBuddy(window)) {
                    SendMessageA(upDown, WM_KEYDOWN, wParam, lParam);
                }
            } else if (wParam == VK_DELETE) {
                typeCharacter(window, VK_BACK, true);
            } else if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_HOME ||
                       wParam == VK_END) {
                moveCaret(window, wParam);
            } else if (wParam == 'A' && keyDownForThread(VK_CONTROL)) {
                // Ctrl+A selects everything through the same message the automation uses.
                SendMessageA(window, EM_SETSEL, 0, -1);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            return editPointer(window, message, wParam, lParam);
        case EM_SETSEL:
            // (0, -1) selects everything, (-1, any) nothing.
            if (auto state = stateOf<EditState>(window)) {
                const std::string text = windowText(window);
                const auto start = static_cast<intptr_t>(wParam);
                // A negative start collapses the selection onto the caret and leaves the caret
                // where it is.
                if (start < 0) {
                    state->placeCaret(state->caret);
                } else {
                    state->anchor = offsetIn(text, start);
                    // The anchor takes the start and the caret the end, so (5, 2) puts the caret
                    // at 2 and selects offsets 2 to 5.
                    state->caret = offsetIn(text, lParam);
                }
            }
            return 0;
        case EM_GETSEL: {
            const auto state = stateOf<EditState>(window);
            // The start is the lower offset, whatever the direction of the selection.
            return state ? MAKELONG(state->low(), state->high()) : 0;
        }
        case EM_SETREADONLY:
            updateWindow(window, [&](WindowRecord& record) {
                record.style = wParam != 0 ? (record.style | ES_READONLY)
                                           : (record.style & ~static_cast<DWORD>(ES_READONLY));
            });
            return TRUE;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Drop-down lists -------------------------------------------------------------

struct ComboState : WindowExtra {
    std::vector<std::string> items;
    // -1 means no line is selected. insertLine and CB_DELETESTRING keep this index in step with
    // the items.
    int selection = -1;
    HWND list = nullptr;  // the open list, a pop-up window of its own
    int highlight = -1;   // its line under the pointer or the arrow keys
};

// The open list of a drop-down: which drop-down it belongs to.
struct DropListState : WindowExtra {
    HWND owner = nullptr;
};

// The height of one line of an open list, from the drop-down's own.
int listLineHeight(HWND combo) {
    // The line height is 4 pixels less than the drop-down's height and never under 8: a 24-pixel
    // drop-down gives 20-pixel lines.
    return std::max(clientSize(combo).cy - 4, 8);
}

// Where window's client area begins on the screen.
POINT clientOnScreen(HWND window) {
    // Going up the parent chain, adds each window's position less the left and top of its style's
    // frame, and stops at the window that roots a surface. The sum is kept in 64 bits and narrowed
    // only at the end.
    int64_t x = 0;
    int64_t y = 0;
    for (auto record = findWindow(window); record; record = findWindow(record->parent)) {
        const RECT frame = frameOfStyle(record->style, record->exStyle);
        x += int64_t{record->rect.left} - frame.left;
        y += int64_t{record->rect.top} - frame.top;
        if (record->surfaceRoot) {
            break;
        }
    }
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

void closeList(ComboState& state) {
    if (state.list != nullptr) {
        // The handle is cleared before DestroyWindow, so the state never names a list that is
        // being destroyed.
        const HWND list = std::exchange(state.list, nullptr);
        DestroyWindow(list);
    }
}

// Opens a pop-up without a parent just below the drop-down and as wide as it, with one line per
// item plus 2 pixels: 3 items of 20 pixels give 62. An empty drop-down or one already open stays
// as it is.
void openList(HWND combo, ComboState& state) {
    if (state.list != nullptr || state.items.empty()) {
        return;
    }
    const POINT origin = clientOnScreen(combo);
    const SIZE size = clientSize(combo);
    const int height = listLineHeight(combo) * static_cast<int>(state.items.size()) + 2;
    // The highlight starts on the selected line, or at -1 when none is selected.
    state.highlight = state.selection;
    state.list = CreateWindowExA(0, kDropListClass, "", WS_POPUP, origin.x, origin.y + size.cy,
                                 size.cx, height, nullptr, nullptr, nullptr, nullptr);
    if (state.list == nullptr) {
        return;
    }
    if (auto list = stateOf<DropListState>(state.list)) {
        list->owner = combo;
    }
    ShowWindow(state.list, SW_SHOW);
}

// A line picked from the list, as the automation picks one.
void pickLine(HWND combo, ComboState& state, int line) {
    closeList(state);
    // Picking no line, or the line already selected, only closes the list and sends no
    // notification.
    if (line >= 0 && line != state.selection) {
        DialogInputPick(combo, line);
    }
}

LRESULT dropListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        attachState<DropListState>(window);
        return 0;
    }
    const auto list = stateOf<DropListState>(window);
    const auto combo = list ? stateOf<ComboState>(list->owner) : nullptr;
    if (!combo || (message != WM_MOUSEMOVE && message != WM_LBUTTONUP)) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    const int line = (GET_Y_LPARAM(lParam) - 1) / listLineHeight(list->owner);
    const bool onLine = inside(window, pointOf(lParam)) && line >= 0 &&
                        line < static_cast<int>(combo->items.size());
    if (message == WM_MOUSEMOVE) {
        // Moving off the lines keeps the last highlight.
        combo->highlight = onLine ? line : combo->highlight;
    } else if (onLine) {
        pickLine(list->owner, *combo, line);
    }
    return 0;
}

// Keys of a drop-down: the arrows choose the next line at once while it is
// closed, and move through the open list; Enter picks, Escape closes.
LRESULT comboKey(HWND window, ComboState& state, WPARAM key, bool alt) {
    const int count = static_cast<int>(state.items.size());
    // Alt with an arrow (a system key) or F4 toggles the list; closing it this way picks the
    // highlighted line.
    if ((alt && (key == VK_DOWN || key == VK_UP)) || key == VK_F4) {
        if (state.list != nullptr) {
            pickLine(window, state, state.highlight);
        } else {
            openList(window, state);
        }
        return 0;
    }
    if (state.list != nullptr) {
        if (key == VK_RETURN) {
            pickLine(window, state, state.highlight);
        } else if (key == VK_ESCAPE) {
            closeList(state);
        } else if ((key == VK_UP || key == VK_DOWN) && count > 0) {
            // The highlight stops at the first and last lines; from -1, both Up and Down go to 0.
            state.highlight =
                limited(int64_t{state.highlight} + (key == VK_UP ? -1 : 1), 0, count - 1);
        }
        return 0;
    }
    int line = state.selection;
    if (key == VK_UP || key == VK_LEFT) {
        line = std::max(line - 1, 0);
    } else if (key == VK_DOWN || key == VK_RIGHT) {
        line = std::min(line + 1, count - 1);
    } else if (key == VK_HOME) {
        line = 0;
    } else if (key == VK_END) {
        line = count - 1;
    }
    if (line != state.selection && line >= 0) {
        DialogInputPick(window, line);
    }
    return 0;
}

// A typed letter or digit goes to the next line that begins with it, after
// the one chosen now and round again: the highlight while the list is open,
// the selection at once while it is closed.
LRESULT comboCharacter(HWND window, ComboState& state, WPARAM character) {
    // Only ASCII letters and digits search, and the match ignores case.
    if (character >= 0x80 || std::isalnum(static_cast<int>(character)) == 0) {
        return 0;
    }
    const int wanted = std::tolower(static_cast<int>(character));
    const int count = static_cast<int>(state.items.size());
    const int from = state.list != nullptr ? state.highlight : state.selection;
    for (int step = 1; step <= count; ++step) {
        const int line = ((from < 0 ? -1 : from) + step) % count;
        const std::string& item = state.items[line];
        if (item.empty() || std::tolower(static_cast<unsigned char>(item[0])) != wanted) {
            continue;
        }
        if (state.list != nullptr) {
            state.highlight = line;
        } else if (line != state.selection) {
            DialogInputPick(window, line);
        }
        return 0;
    }
    return 0;
}

// An index of -1 appends; any other index must lie in 0..count. Returns the new line's index or
// CB_ERR.
LRESULT insertLine(ComboState& state, int index, const char* text) {
    const int count = static_cast<int>(state.items.size());
    if (text == nullptr || index < -1 || index > count) {
        return CB_ERR;
    }
    if (index == -1) {
        index = count;
    }
    state.items.insert(state.items.begin() + index, text);
    if (state.selection >= index) {
        ++state.selection;  // the selected line keeps its selection
    }
    return index;
}

LRESULT comboProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        attachState<ComboState>(window);
        return 0;
    }
    const auto state = stateOf<ComboState>(window);
    if (!state) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_LBUTTONDOWN:
            SetFocus(window);
            if (state->list != nullptr) {
                closeList(*state);
            } else {
                openList(window, *state);
            }
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // WM_SYSKEYDOWN means Alt is held, which comboKey needs for Alt+Up and Alt+Down.
            return comboKey(window, *state, wParam, message == WM_SYSKEYDOWN);
        case WM_CHAR:
            return comboCharacter(window, *state, wParam);
        case kShowDropDown:
            if (wParam != 0) {
                openList(window, *state);
            } else {
                closeList(*state);
            }
            return TRUE;
        case kGetDroppedState:
            // Returns the open list's window, or null while the list is closed.
            return reinterpret_cast<LRESULT>(state->list);
        case WM_KILLFOCUS:
            // The keyboard went to another window (another application's,
            // as the window manager decided): the list closes untouched.
        case WM_DESTROY:
            closeList(*state);
            return 0;
        default:
            break;
    }
    // The remaining messages read wParam as an index and lParam as a string pointer; each case
    // uses what it needs.
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    const int count = static_cast<int>(state->items.size());
    const char* text = reinterpret_cast<const char*>(lParam);
    switch (message) {
        case CB_ADDSTRING: {
            int at = count;
            // A sorted drop-down inserts after every item that compares equal or lower ignoring
            // case, so equal items keep the order in which they were added.
            if ((styleOf(window) & CBS_SORT) != 0 && text != nullptr) {
                at = 0;
                while (at < count && strcasecmp(state->items[at].c_str(), text) <= 0) {
                    ++at;
                }
            }
            return insertLine(*state, at, text);
        }
        case CB_INSERTSTRING:
            return insertLine(*state, index, text);
        case CB_DELETESTRING:
            if (index < 0 || index >= count) {
                return CB_ERR;
            }
            state->items.erase(state->items.begin() + index);
            // Deleting the selected line leaves nothing selected; deleting a line above it moves
            // the selection up with its line.
            if (state->selection == index) {
                state->selection = -1;
            } else if (state->selection > index) {
                --state->selection;
            }
            // Returns the number of lines left.
            return count - 1;
        case CB_GETCOUNT:
            return count;
        case CB_GETCURSEL:
            return state->selection;
        case CB_SETCURSEL:
            if (index < 0 || index >= count) {
                state->selection = -1;
                return CB_ERR;
            }
            state->selection = index;
            return index;
        case CB_GETLBTEXT:
            if (index < 0 || index >= count || lParam == 0) {
                return CB_ERR;
            }
            // The caller's buffer holds at least CB_GETLBTEXTLEN + 1 bytes.
            std::memcpy(reinterpret_cast<char*>(lParam), state->items[index].c_str(),
                        state->items[index].size() + 1);
            return static_cast<LRESULT>(state->items[index].size());
        case CB_GETLBTEXTLEN:
            return index < 0 || index >= count ? CB_ERR
                                               : static_cast<LRESULT>(state->items[index].size());
        case CB_RESETCONTENT:
            state->items.clear();
            state->selection = -1;
            return 0;
        case WM_GETTEXTLENGTH:
            // A drop-down's text is its selected line, or empty when none is selected.
            return state->selection < 0 ? 0 : state->items[state->selection].size();
        case WM_GETTEXT:
            // wParam is the buffer size; the copy is cut to fit and terminated (see copyText).
            return static_cast<LRESULT>(
                copyText(state->selection < 0 ? std::string() : state->items[state->selection],
                         reinterpret_cast<char*>(lParam), wParam));
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Trackbars -------------------------------------------------------------------

struct TrackbarState : WindowExtra {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int ticFrequency = 1;
    bool dragging = false;
    // Limits the position to the range; when minimum is above maximum the position ends at minimum
    // (see limited).
    void keepInRange() { position = limited(position, minimum, maximum); }
};

// Trackbar notifications beyond the line steps.
constexpr WORD kTrackPageUp = 2;
constexpr WORD kTrackPageDown = 3;
constexpr WORD kTrackThumbPosition = 4;
constexpr WORD kTrackTop = 6;
constexpr WORD kTrackBottom = 7;
// How far a click on the channel beside the thumb moves it.
int pageOf(const TrackbarState& state) {
    // A page is a fifth of the range and at least 1: a 0..100 range pages by 20, a 0..3 range by
    // 1.
    return std::max((state.maximum - state.minimum) / 5, 1);
}

// The thumb's travel across the control (see presenter_interface.h).
struct ThumbTravel {
    int left = 0;
    int length = 0;
};
ThumbTravel travelOf(HWND trackbar) {
    const SIZE size = clientSize(trackbar);
    const int inset = TAVRIN_TRACKBAR_INSET(size.cy);
    // The inset comes from the presenter's macro for the control's height. The travel is at least
    // 1 pixel, so the divisions that use it never divide by zero.
    return ThumbTravel{inset, std::max<int>(size.cx - 2 * inset, 1)};
}

int thumbX(HWND trackbar, const TrackbarState& state) {
    const ThumbTravel travel = travelOf(trackbar);
    const int64_t span = int64_t{state.maximum} - state.minimum;
    // Maps the position linearly onto the travel: range 0..100, position 25, left 10 and length
    // 200 give x 60. An empty or reversed range puts the thumb at the travel's start.
    return span <= 0 ? travel.left
                     : travel.left + static_cast<int>((int64_t{state.position} - state.minimum) *
                                                      travel.length / span);
}

int positionAt(HWND trackbar, const TrackbarState& state, int x) {
    const ThumbTravel travel = travelOf(trackbar);
    const int64_t span = int64_t{state.maximum} - state.minimum;
    // The pointer is clamped to the travel, so dragging past either end gives that end of the
    // range. Example: range 0..10, travel 100, offset 34 gives (680 + 100) / 200 = 3, and offset
    // 35 gives 4.
    const int64_t offset = std::clamp<int64_t>(x - travel.left, 0, travel.length);
    // Rounded to the nearest position.
    return limited(state.minimum + (offset * span * 2 + travel.length) / (2 * travel.length),
                   state.minimum, state.maximum);
}

// Moves the thumb to position and tells the parent as the trackbar does.
void moveThumb(HWND window, TrackbarState& state, int64_t position, WORD code, bool end) {
    // The position is limited to the range before the parent hears of it, and the WORD cast cuts
    // it to 16 bits in the notification.
    state.position = limited(position, state.minimum, state.maximum);
    scrollToParent(window, WM_HSCROLL, code, static_cast<WORD>(state.position));
    // Key and page moves send TB_ENDTRACK at once; a drag sends it only on release.
    if (end) {
        scrollToParent(window, WM_HSCROLL, TB_ENDTRACK, 0);
    }
}

LRESULT trackbarPointer(HWND window, TrackbarState& state, UINT message, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    switch (message) {
        case WM_LBUTTONDOWN: {
            SetFocus(window);
            const int thumb = thumbX(window, state);
            // A press within half the control's height (at least 4 pixels) of the thumb's centre
            // grabs the thumb. A press further away pages toward itself, with kTrackPageUp when it
            // lies left of the thumb.
            const int grip = std::max<int>(clientSize(window).cy / 2, 4);
            if (std::abs(x - thumb) <= grip) {
                state.dragging = true;
            } else {
                const bool back = x < thumb;
                moveThumb(window, state, int64_t{state.position} + (back ? -1 : 1) * pageOf(state),
                          back ? kTrackPageUp : kTrackPageDown, true);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (state.dragging) {
                const int position = positionAt(window, state, x);
                // While dragging, only a change of position is reported.
                if (position != state.position) {
                    moveThumb(window, state, position, TB_THUMBTRACK, false);
                }
            }
            return 0;
        default:
            // WM_LBUTTONUP is the only other message routed here. It puts the thumb at the pointer
            // and sends the final position and then the end of the track.
            if (state.dragging) {
                state.dragging = false;
                moveThumb(window, state, positionAt(window, state, x), kTrackThumbPosition, true);
            }
            return 0;
    }
}

LRESULT trackbarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        attachState<TrackbarState>(window);
        return 0;
    }
    const auto state = stateOf<TrackbarState>(window);
    if (!state) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    const int value = static_cast<int>(lParam);
    switch (message) {
        case TBM_GETPOS:
            return state->position;
        case TBM_GETRANGEMIN:
            return state->minimum;
        case TBM_GETRANGEMAX:
            return state->maximum;
        case TBM_SETPOS:
            // Setting the position or either end of the range keeps the position inside the range
            // but sends nothing to the parent.
            state->position = value;
            state->keepInRange();
            return 0;
        case TBM_SETRANGEMIN:
            state->minimum = value;
            state->keepInRange();
            return 0;
        case TBM_SETRANGEMAX:
            state->maximum = value;
            state->keepInRange();
            return 0;
        case TBM_SETTICFREQ:
            // Kept only for the painter (see pictureOf).
            state->ticFrequency = static_cast<int>(wParam);
            return 0;
        case WM_KEYDOWN: {
            const int64_t position = state->position;
            switch (wParam) {
                // Left and Up lower the position by one and Right and Down raise it, each ending
                // the track at once.
                case VK_LEFT:
                case VK_UP:
                    moveThumb(window, *state, position - 1, TB_LINEUP, true);
                    return 0;
                case VK_RIGHT:
                case VK_DOWN:
                    moveThumb(window, *state, position + 1, TB_LINEDOWN, true);
                    return 0;
                case VK_PRIOR:
                    moveThumb(window, *state, position - pageOf(*state), kTrackPageUp, true);
                    return 0;
                case VK_NEXT:
                    moveThumb(window, *state, position + pageOf(*state), kTrackPageDown, true);
                    return 0;
                case VK_HOME:
                    moveThumb(window, *state, state->minimum, kTrackTop, true);
                    return 0;
                case VK_END:
                    moveThumb(window, *state, state->maximum, kTrackBottom, true);
                    return 0;
                default:
                    return 0;
            }
        }
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            return trackbarPointer(window, *state, message, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Up-down controls --------------------------------------------------------------

// Posts kRepeatMessage to a window after a pause, then at a steady pace,
// until it is destroyed: an arrow held down steps again and again.
class Repeater {
  public:
    explicit Repeater(HWND window) : thread_([this, window] { run(window); }) {}
    // The destructor raises the stop flag under the lock and then joins, so once it returns the
    // thread can post no further messages.
    ~Repeater() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Repeater(const Repeater&) = delete;
    Repeater& operator=(const Repeater&) = delete;

  private:
    static constexpr auto kFirstPause = std::chrono::milliseconds(400);
    static constexpr auto kPace = std::chrono::milliseconds(60);

    void run(HWND window) {
        std::unique_lock lock(mutex_);
        auto pause = std::chrono::milliseconds(kFirstPause);
        // wait_for with a predicate returns false on time-out, so each full pause without a stop
        // posts one message: the first after 400 ms, then one every 60 ms.
        while (!wake_.wait_for(lock, pause, [this] { return stopped_; })) {
            // The message is posted, not sent, so the window's own thread performs each step and
            // the repeater thread never calls into the control.
            PostMessageA(window, kRepeatMessage, 0, 0);
            pause = kPace;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;  // last: starts once the rest is ready
};

struct UpDownState : WindowExtra {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    HWND buddy = nullptr;
    int held = 0;  // the arrow held by the pointer: 1 up, -1 down, 0 none
    std::unique_ptr<Repeater> repeater;
    // Either order of the ends works: a range of 10..0 still limits 15 to 10.
    int inRange(int64_t value) const {
        return limited(value, std::min(minimum, maximum), std::max(minimum, maximum));
    }
};

// Groups digits in threes from the right: -1234567 gives -1,234,567. Negation is done in 64 bits,
// so INT_MIN also works.
std::string withThousands(int value) {
    const std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
    std::string text = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

// The position is written into the buddy only when the up-down has both a buddy and
// UDS_SETBUDDYINT.
void showInBuddy(HWND upDown, const UpDownState& state) {
    const DWORD style = styleOf(upDown);
    if (state.buddy == nullptr || (style & UDS_SETBUDDYINT) == 0) {
        return;
    }
    const std::string text = (style & UDS_NOTHOUSANDS) != 0 ? std::to_string(state.position)
                                                            : withThousands(state.position);
    SetWindowTextA(state.buddy, text.c_str());
}

// The position, taken from the buddy's number when it shows one.
int currentPosition(HWND upDown, UpDownState& state, bool* failed) {
    if (failed != nullptr) {
        *failed = false;
    }
    if (state.buddy != nullptr && (styleOf(upDown) & UDS_SETBUDDYINT) != 0) {
        uint32_t value = 0;
        std::string text = windowText(state.buddy);
        // Commas are removed first, so "1,234" reads as 1234, and a number outside the range is
        // limited to it.
        std::erase(text, ',');
        if (parseDialogNumber(text, true, value)) {
            // A signed parse leaves a negative value's bits in the unsigned result, and the cast
            // restores the negative value.
            state.position = state.inRange(static_cast<int32_t>(value));
        } else if (failed != nullptr) {
            *failed = true;
        }
    }
    // When the buddy's text is not a number, the stored position stays and is returned.
    return state.position;
}

// An up-down aligned right of its buddy takes the right end of the buddy's
// place, as high as the buddy, and the buddy gives up that much width.
void alignBesideBuddy(HWND upDown, HWND buddy) {
    const auto own = findWindow(upDown);
    const auto other = findWindow(buddy);
    if (!own || !other || own->parent != other->parent) {
        return;
    }
    const RECT place = other->rect;
    // The up-down keeps its width unless the buddy is narrower. Example: buddy 0..100 and an
    // up-down 16 wide give the buddy 0..85 and the up-down 84..100.
    const LONG width = std::min<LONG>(own->rect.right - own->rect.left, place.right - place.left);
    // The two share one edge line.
    SetWindowPos(buddy, nullptr, place.left, place.top, place.right - place.left - width + 1,
                 place.bottom - place.top, SWP_NOZORDER);
    SetWindowPos(upDown, nullptr, place.right - width, place.top, width, place.bottom - place.top,
                 SWP_NOZORDER);
}

// One step up (or down), as the arrow key and the arrow buttons make it.
void stepUpDown(HWND window, UpDownState& state, bool up) {
    // Up adds 1 when minimum <= maximum and subtracts 1 when the range is reversed, so Up always
    // moves toward maximum.
    const int step = up == (state.minimum <= state.maximum) ? 1 : -1;
    // The buddy is read first, so a number typed into it is where the step starts.
    state.position = state.inRange(int64_t{currentPosition(window, state, nullptr)} + step);
    showInBuddy(window, state);
    // The parent gets WM_VSCROLL with SB_THUMBPOSITION and the new position cut to 16 bits.
    scrollToParent(window, WM_VSCROLL, SB_THUMBPOSITION, static_cast<WORD>(state.position));
}

LRESULT upDownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        attachState<UpDownState>(window);
        return 0;
    }
    const auto state = stateOf<UpDownState>(window);
    if (!state) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
        case UDM_SETRANGE32:
            // A new range does not limit the position here; the position is limited when it is
            // next set or stepped.
            state->minimum = static_cast<int>(wParam);
            state->maximum = static_cast<int>(lParam);
            return 0;
        case UDM_GETRANGE32:
            if (wParam != 0) {
                *reinterpret_cast<int*>(wParam) = state->minimum;
            }
            if (lParam != 0) {
                *reinterpret_cast<int*>(lParam) = state->maximum;
            }
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            const int previous = state->position;
            // UDM_SETPOS carries a signed 16-bit position in lParam's low word, UDM_SETPOS32 a
            // full int; both return the previous position.
            const int wanted = message == UDM_SETPOS ? static_cast<int16_t>(LOWORD(lParam))
                                                     : static_cast<int>(lParam);
            state->position = state->inRange(wanted);
            showInBuddy(window, *state);
            return previous;
        }
        case UDM_GETPOS: {
            bool failed = false;
            const int position = currentPosition(window, *state, &failed);
            // The low word holds the position; the high word is non-zero when the buddy's text
            // could not be read.
            return MAKELONG(position, failed ? 1 : 0);
        }
        case UDM_GETPOS32: {
            bool failed = false;
            const int position = currentPosition(window, *state, &failed);
            if (lParam != 0) {
                *reinterpret_cast<BOOL*>(lParam) = failed ? TRUE : FALSE;
            }
            return position;
        }
        case UDM_SETBUDDY: {
            const HWND previous = state->buddy;
            state->buddy = reinterpret_cast<HWND>(wParam);
            // With UDS_ALIGNRIGHT the up-down moves into the right end of its new buddy at once.
            if ((styleOf(window) & UDS_ALIGNRIGHT) != 0) {
                alignBesideBuddy(window, state->buddy);
            }
            return reinterpret_cast<LRESULT>(previous);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(state->buddy);
        case WM_KEYDOWN:
            if ((styleOf(window) & UDS_ARROWKEYS) == 0 || (wParam != VK_UP && wParam != VK_DOWN)) {
                return 0;
            }
            stepUpDown(window, *state, wParam == VK_UP);
            return 0;
        case WM_LBUTTONDOWN:
            // The buddy keeps the focus; the arrow steps now and while held.
            if (state->buddy != nullptr) {
                SetFocus(state->buddy);
            }
            // The upper half is the up arrow: on a 20-pixel control, y 0 to 9 steps up and y 10 to
            // 19 steps down.
            state->held = GET_Y_LPARAM(lParam) < clientSize(window).cy / 2 ? 1 : -1;
            stepUpDown(window, *state, state->held > 0);
            // Assigning destroys any previous repeater, which stops and joins its thread.
            state->repeater = std::make_unique<Repeater>(window);
            return 0;
        case kRepeatMessage:
            // Repeats posted before the release arrive with held cleared and do nothing.
            if (state->held != 0) {
                stepUpDown(window, *state, state->held > 0);
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_DESTROY:
            state->held = 0;
            // Resetting the repeater joins its thread, so no further repeat is posted after this
            // returns.
            state->repeater.reset();
            if (message == WM_LBUTTONUP) {
            }
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Tab controls ----------------------------------------------------------------

struct TabState : WindowExtra {
    std::vector<std::string> items;
    int selection = -1;
    // Where the painted tabs end, and their height (see ControlPicture).
    std::vector<int32_t> edges;
};

// A click on a tab chooses it, as the automation chooses one.
void clickTab(HWND window, const TabState& state, POINT point) {
    // The last edge is the tab row's height, and a point below it misses. Each earlier edge is a
    // tab's right end, and the first edge right of x names the tab: with two tabs and edges 40,
    // 90, 20, the point (50, 5) is on tab 1. Without edges painted for the current items, nothing
    // is chosen.
    if (state.edges.size() != state.items.size() + 1 || point.y < 0 ||
        point.y >= state.edges.back()) {
        return;
    }
    for (size_t i = 0; i < state.items.size(); ++i) {
        if (point.x >= 0 && point.x < state.edges[i]) {
            if (static_cast<int>(i) != state.selection) {
                DialogInputPick(window, static_cast<int>(i));
            }
            return;
        }
    }
}

LRESULT tabProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        attachState<TabState>(window);
        putBehindSiblings(window);
        return 0;
    }
    const auto state = stateOf<TabState>(window);
    if (!state) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_LBUTTONDOWN) {
        clickTab(window, *state, pointOf(lParam));
        return 0;
    }
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    const int count = static_cast<int>(state->items.size());
    auto* item = reinterpret_cast<TCITEMA*>(lParam);
    switch (message) {
        case TCM_INSERTITEMA: {
            if (item == nullptr || index < 0) {
                return -1;
            }
            // An index past the end appends. The first item added becomes selected, and inserting
            // at or before the selection keeps the same tab selected.
            const int at = std::min(index, count);
            const bool hasText = (item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr;
            state->items.insert(state->items.begin() + at, hasText ? item->pszText : "");
            if (state->selection < 0) {
                state->selection = 0;
            } else if (at <= state->selection) {
                ++state->selection;
            }
            return at;
        }
        case TCM_GETITEMCOUNT:
            return count;
        case kTabItemRect: {
            // Known once the tabs have been painted.
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // The rectangle runs from the previous tab's edge (0 for the first tab) to this tab's
            // edge, and from the top down to the row's height.
            if (rect == nullptr || index < 0 || index >= count ||
                state->edges.size() != state->items.size() + 1) {
                return FALSE;
            }
            *rect = RECT{index == 0 ? 0 : state->edges[index - 1], 0, state->edges[index],
                         state->edges.back()};
            return TRUE;
        }
        case TCM_GETCURSEL:
            return state->selection;
        case TCM_SETCURSEL: {
            if (index < 0 || index >= count) {
                return -1;
            }
            const int previous = state->selection;
            // Returns the previous selection and notifies no one; DialogInputPick sends the
            // notifications around this message.
            state->selection = index;
            return previous;
        }
        case TCM_GETITEMA:
            if (item == nullptr || index < 0 || index >= count) {
                return FALSE;
            }
            // Only the text is copied, cut to cchTextMax - 1 bytes and terminated.
            if ((item->mask & TCIF_TEXT) != 0 && item->cchTextMax > 0) {
                copyText(state->items[index], item->pszText, static_cast<size_t>(item->cchTextMax));
            }
            return TRUE;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

void registerControlClasses() {
    static std::once_flag once;
    // Every class has only its name and procedure set; call_once makes repeated or concurrent
    // calls register them a single time.
    std::call_once(once, [] {
        const struct {
            const char* name;
            WNDPROC procedure;
        } classes[] = {
            {kButtonClass, buttonProcedure},     {kStaticClass, staticProcedure},
            {kEditClass, editProcedure},         {kComboBoxClass, comboProcedure},
            {kTrackbarClass, trackbarProcedure}, {kUpDownClass, upDownProcedure},
            {kTabControlClass, tabProcedure},    {kDropListClass, dropListProcedure},
        };
        for (const auto& c : classes) {
            WNDCLASSEXA windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = c.procedure;
            windowClass.lpszClassName = c.name;
            RegisterClassExA(&windowClass);
        }
    });
}

bool isWindowOfClass(HWND window, const char* className) {
    const auto record = findWindow(window);
    // Class names are compared ignoring case.
    return record && strcasecmp(record->className.c_str(), className) == 0;
}

// Asks for the length first and then for the text, with room for the terminator. The copied count
// is clamped to 0..length, so a window that copies less gives a shorter string.
std::string windowText(HWND window) {
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied =
        SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
    return text;
}

// Accepts one run of digits with optional spaces and tabs around it, and a leading minus only when
// signed. Signed values must lie in -2147483648..2147483647 and come back as their
// two's-complement bits: "-1" gives 0xFFFFFFFF. A plus sign, commas or an empty text fail.
bool parseDialogNumber(const std::string& text, bool isSigned, uint32_t& value) {
    value = 0;
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    bool negative = false;
    if (isSigned && at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    const size_t firstDigit = at;
    uint64_t magnitude = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[at] - '0');
        // Checked after every digit, so a long run of digits fails before the 64-bit sum can
        // overflow.
        if (magnitude > 0xFFFFFFFFull) {
            return false;
        }
        ++at;
    }
    const bool noDigits = at == firstDigit;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    if (noDigits || at != text.size()) {
        return false;
    }
    if (isSigned) {
        if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) {
            return false;
        }
        value = negative ? static_cast<uint32_t>(-static_cast<int64_t>(magnitude))
                         : static_cast<uint32_t>(magnitude);
    } else {
        value = static_cast<uint32_t>(magnitude);
    }
    return true;
}

namespace {

// Plain and automatic check boxes and radio buttons look alike. A default push button adds the
// default look, and any other type draws as a push button.
ControlPicture buttonPicture(HWND window, const WindowRecord& record) {
    ControlPicture picture;
    const auto state = stateOf<ButtonState>(window);
    switch (record.style & BS_TYPEMASK) {
        case BS_GROUPBOX:
            picture.kind = TAVRIN_CONTROL_GROUP_BOX;
            break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            picture.kind = TAVRIN_CONTROL_CHECK_BOX;
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            picture.kind = TAVRIN_CONTROL_RADIO_BUTTON;
            break;
        case BS_DEFPUSHBUTTON:
            picture.kind = TAVRIN_CONTROL_PUSH_BUTTON;
            picture.state |= TAVRIN_LOOK_DEFAULT;
            break;
        default:
            picture.kind = TAVRIN_CONTROL_PUSH_BUTTON;
            break;
    }
    // Without button state, only the kind and the text are filled in.
    if (state) {
        picture.state |= state->check == BST_CHECKED ? TAVRIN_LOOK_CHECKED : 0;
        picture.state |= state->pressed ? TAVRIN_LOOK_PRESSED : 0;
    }
    picture.text = record.text;
    return picture;
}

ControlPicture editPicture(HWND window, const WindowRecord& record) {
    ControlPicture picture;
    picture.kind = TAVRIN_CONTROL_EDIT;
    picture.text = record.text;
    const auto state = stateOf<EditState>(window);
    // The caret and anchor are clamped to the text's length; both fall back to the end of the text
    // when the edit has no state.
    const auto inText = [&](size_t at) {
        return static_cast<int32_t>(std::min(at, record.text.size()));
    };
    picture.position = inText(state ? state->caret : record.text.size());
    picture.selectionStart = inText(state ? state->anchor : record.text.size());
    picture.state |= (record.style & ES_READONLY) != 0 ? TAVRIN_LOOK_READ_ONLY : 0;
    return picture;
}

}  // namespace

// Buttons, static texts and edits are recognised by class name, the other controls by the type of
// their state. An unknown window or class gives a default picture.
ControlPicture pictureOf(HWND control) {
    const auto record = findWindow(control);
    ControlPicture picture;
    if (!record) {
        return picture;
    }
    const auto is = [&](const char* name) {
        return strcasecmp(record->className.c_str(), name) == 0;
    };
    if (is(kButtonClass)) {
        return buttonPicture(control, *record);
    }
    if (is(kStaticClass)) {
        picture.kind = TAVRIN_CONTROL_STATIC_TEXT;
        picture.text = record->text;
    } else if (is(kEditClass)) {
        return editPicture(control, *record);
    } else if (const auto combo = stateOf<ComboState>(control)) {
        picture.kind = TAVRIN_CONTROL_DROP_DOWN;
        picture.items = combo->items;
        picture.position = combo->selection;
        picture.list = combo->list;
    } else if (const auto list = stateOf<DropListState>(control)) {
        if (const auto owner = stateOf<ComboState>(list->owner)) {
            picture.kind = TAVRIN_CONTROL_LIST;
            picture.items = owner->items;
            picture.position = owner->highlight;
        }
    } else if (const auto trackbar = stateOf<TrackbarState>(control)) {
        picture.kind = TAVRIN_CONTROL_TRACKBAR;
        picture.minimum = trackbar->minimum;
        picture.maximum = trackbar->maximum;
        picture.position = trackbar->position;
        picture.tickFrequency = trackbar->ticFrequency;
        picture.state |= (record->style & TBS_NOTICKS) != 0 ? TAVRIN_LOOK_NO_TICKS : 0;
        picture.state |= trackbar->dragging ? TAVRIN_LOOK_PRESSED : 0;
    } else if (const auto upDown = stateOf<UpDownState>(control)) {
        picture.kind = TAVRIN_CONTROL_UP_DOWN;
        picture.state |= upDown->held > 0 ? TAVRIN_LOOK_UP_PRESSED : 0;
        picture.state |= upDown->held < 0 ? TAVRIN_LOOK_DOWN_PRESSED : 0;
    } else if (const auto tabs = stateOf<TabState>(control)) {
        picture.kind = TAVRIN_CONTROL_TAB_CONTROL;
        picture.items = tabs->items;
        picture.position = tabs->selection;
    }
    return picture;
}

// Takes back the painter's measurements. Tabs keep them as given. An edit keeps its text and edges
// only when every edge was measured; otherwise it clears both, so its hit tests fall back to the
// end of the text.
void keepPaintedEdges(HWND control, const std::string& text, std::vector<int32_t> edges) {
    if (const auto tabs = stateOf<TabState>(control)) {
        tabs->edges = std::move(edges);
    } else if (const auto edit = stateOf<EditState>(control)) {
        const bool measured = std::find(edges.begin(), edges.end(), kUnmeasured) == edges.end();
        edit->paintedText = measured ? text : std::string();
        edit->boundaries = measured ? std::move(edges) : std::vector<int32_t>();
    }
}

// Searches the edit's siblings for the up-down whose buddy it is; the first one found wins, and
// null means there is none.
HWND upDownOfBuddy(HWND edit) {
    for (HWND sibling : childWindows(GetParent(edit))) {
        if (isWindowOfClass(sibling, kUpDownClass)) {
            const auto state = stateOf<UpDownState>(sibling);
            if (state && state->buddy == edit) {
                return sibling;
            }
        }
    }
    return nullptr;
}

}  // namespace tavrin::platform
