#include "platform/dialog_manager/dialog_controls.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/windows/window_manager.h"

namespace tavrin::platform {

namespace {

template <typename State>
std::shared_ptr<State> stateOf(HWND window) {
    return std::dynamic_pointer_cast<State>(windowExtra(window));
}

template <typename State>
void attachState(HWND window) {
    updateWindow(window, [](WindowRecord& record) { record.extra = std::make_shared<State>(); });
}

DWORD styleOf(HWND window) {
    const auto record = findWindow(window);
    return record ? record->style : 0;
}

int idOf(const WindowRecord& record) {
    return static_cast<int>(reinterpret_cast<intptr_t>(record.menu));
}

void commandToParent(HWND control, WORD code) {
    const auto record = findWindow(control);
    if (!record || record->parent == nullptr) {
        return;
    }
    SendMessageA(record->parent, WM_COMMAND, MAKEWPARAM(idOf(*record), code),
                 reinterpret_cast<LPARAM>(control));
}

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
};

// The automatic radio buttons that share a group with button: the siblings
// from the last one at or before it that starts a group (WS_GROUP) up to the
// next one that starts a group.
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

LRESULT buttonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            attachState<ButtonState>(window);
            return 0;
        case BM_GETCHECK: {
            const auto state = stateOf<ButtonState>(window);
            return state ? state->check : BST_UNCHECKED;
        }
        case BM_SETCHECK:
            if (auto state = stateOf<ButtonState>(window)) {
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
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---- Edits -------------------------------------------------------------------

// The caret is always at the end of the text; the selection is either the
// whole text or nothing.
struct EditState : WindowExtra {
    bool allSelected = false;
};

void eraseLastCharacter(std::string& text) {
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((last & 0xC0) != 0x80) {  // not a continuation byte of UTF-8
            break;
        }
    }
}

// One typed character; false when the edit refuses it.
bool typeCharacter(HWND edit, unsigned char character) {
    const auto record = findWindow(edit);
    const auto state = stateOf<EditState>(edit);
    if (!record || !state || (record->style & ES_READONLY) != 0) {
        return false;
    }
    std::string text = record->text;
    if (character == VK_BACK) {
        if (state->allSelected) {
            text.clear();
        } else {
            eraseLastCharacter(text);
        }
    } else {
        const bool digit = character >= '0' && character <= '9';
        if (character < 0x20 || ((record->style & ES_NUMBER) != 0 && !digit)) {
            return false;
        }
        if (state->allSelected) {
            text.clear();
        }
        text.push_back(static_cast<char>(character));
    }
    state->allSelected = false;
    updateWindow(edit, [&](WindowRecord& r) { r.text = text; });
    commandToParent(edit, EN_CHANGE);
    return true;
}

LRESULT editProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            attachState<EditState>(window);
            return 0;
        case WM_SETTEXT: {
            const LRESULT done = DefWindowProcA(window, message, wParam, lParam);
            if (auto state = stateOf<EditState>(window)) {
                state->allSelected = false;
            }
            commandToParent(window, EN_CHANGE);
            return done;
        }
        case WM_CHAR:
            return typeCharacter(window, static_cast<unsigned char>(wParam)) ? 1 : 0;
        case EM_SETSEL:
            if (auto state = stateOf<EditState>(window)) {
                const auto length = static_cast<LPARAM>(windowText(window).size());
                state->allSelected = static_cast<intptr_t>(wParam) == 0 &&
                                     (lParam == -1 || (lParam >= length && length > 0));
            }
            return 0;
        case EM_GETSEL: {
            const auto state = stateOf<EditState>(window);
            const auto length = static_cast<WORD>(windowText(window).size());
            return state && state->allSelected ? MAKELONG(0, length) : MAKELONG(length, length);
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
    int selection = -1;
};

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
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    const int count = static_cast<int>(state->items.size());
    const char* text = reinterpret_cast<const char*>(lParam);
    switch (message) {
        case CB_ADDSTRING: {
            int at = count;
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
            if (state->selection == index) {
                state->selection = -1;
            } else if (state->selection > index) {
                --state->selection;
            }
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
            return state->selection < 0 ? 0 : state->items[state->selection].size();
        case WM_GETTEXT:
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
    void keepInRange() { position = limited(position, minimum, maximum); }
};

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
            state->ticFrequency = static_cast<int>(wParam);
            return 0;
        case WM_KEYDOWN: {
            const bool back = wParam == VK_LEFT || wParam == VK_UP;
            if (!back && wParam != VK_RIGHT && wParam != VK_DOWN) {
                return 0;
            }
            state->position =
                limited(int64_t{state->position} + (back ? -1 : 1), state->minimum, state->maximum);
            scrollToParent(window, WM_HSCROLL, back ? TB_LINEUP : TB_LINEDOWN, 0);
            scrollToParent(window, WM_HSCROLL, TB_ENDTRACK, 0);
            return 0;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Up-down controls --------------------------------------------------------------

struct UpDownState : WindowExtra {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    HWND buddy = nullptr;
    int inRange(int64_t value) const {
        return limited(value, std::min(minimum, maximum), std::max(minimum, maximum));
    }
};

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
        std::erase(text, ',');
        if (parseDialogNumber(text, true, value)) {
            state.position = state.inRange(static_cast<int32_t>(value));
        } else if (failed != nullptr) {
            *failed = true;
        }
    }
    return state.position;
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
            const int wanted = message == UDM_SETPOS ? static_cast<int16_t>(LOWORD(lParam))
                                                     : static_cast<int>(lParam);
            state->position = state->inRange(wanted);
            showInBuddy(window, *state);
            return previous;
        }
        case UDM_GETPOS: {
            bool failed = false;
            const int position = currentPosition(window, *state, &failed);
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
            return reinterpret_cast<LRESULT>(previous);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(state->buddy);
        case WM_KEYDOWN: {
            if ((styleOf(window) & UDS_ARROWKEYS) == 0 || (wParam != VK_UP && wParam != VK_DOWN)) {
                return 0;
            }
            const int step = (wParam == VK_UP) == (state->minimum <= state->maximum) ? 1 : -1;
            state->position =
                state->inRange(int64_t{currentPosition(window, *state, nullptr)} + step);
            showInBuddy(window, *state);
            scrollToParent(window, WM_VSCROLL, SB_THUMBPOSITION,
                           static_cast<WORD>(state->position));
            return 0;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- Tab controls ----------------------------------------------------------------

struct TabState : WindowExtra {
    std::vector<std::string> items;
    int selection = -1;
};

LRESULT tabProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        attachState<TabState>(window);
        return 0;
    }
    const auto state = stateOf<TabState>(window);
    if (!state) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    const int count = static_cast<int>(state->items.size());
    auto* item = reinterpret_cast<TCITEMA*>(lParam);
    switch (message) {
        case TCM_INSERTITEMA: {
            if (item == nullptr || index < 0) {
                return -1;
            }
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
        case TCM_GETCURSEL:
            return state->selection;
        case TCM_SETCURSEL: {
            if (index < 0 || index >= count) {
                return -1;
            }
            const int previous = state->selection;
            state->selection = index;
            return previous;
        }
        case TCM_GETITEMA:
            if (item == nullptr || index < 0 || index >= count) {
                return FALSE;
            }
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
    std::call_once(once, [] {
        const struct {
            const char* name;
            WNDPROC procedure;
        } classes[] = {
            {kButtonClass, buttonProcedure},     {kStaticClass, staticProcedure},
            {kEditClass, editProcedure},         {kComboBoxClass, comboProcedure},
            {kTrackbarClass, trackbarProcedure}, {kUpDownClass, upDownProcedure},
            {kTabControlClass, tabProcedure},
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
    return record && strcasecmp(record->className.c_str(), className) == 0;
}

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
