/*
 * Builds dialogs from templates and runs the modal ones. createDialog looks up the template,
 * creates the dialog window, attaches a DialogState to its record, creates each template item as a
 * child, sends WM_INITDIALOG and then shows the window. DialogBoxParamA runs the modal loop on the
 * calling thread: DialogNavigation gets each posted message first, DialogPainting refreshes
 * whenever the queue is empty, and EndDialog, which may run on another thread, ends the loop
 * through the shared ended and result fields. The item helpers find a control by the id kept in
 * its record's menu field and then work on it through messages.
 */
#include "platform/dialog_manager/dialog_manager.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dialog_manager/dialog_automation.h"
#include "platform/dialog_manager/dialog_controls.h"
#include "platform/dialog_manager/dialog_navigation.h"
#include "platform/dialog_manager/dialog_painting.h"
#include "platform/dialog_manager/dialog_template.h"
#include "platform/windows/message_queue.h"
#include "platform/windows/message_sending.h"
#include "platform/windows/window_manager.h"

namespace tavrin::platform {

namespace {

// A drop-down list's template height is that of its open list; closed, it
// is as high as an edit.
constexpr short kClosedDropDownHeight = 12;

// Per-dialog state kept as the window record's extra; DialogBoxParamA passes language and points
// on to DialogPainting.
struct DialogState : WindowExtra {
    DLGPROC procedure = nullptr;
    LANGID language = 0;
    int points = 0;
    // EndDialog may come from any thread.
    std::atomic<bool> ended{false};
    // Read by the modal loop only once ended is true, which is why EndDialog stores it first.
    std::atomic<INT_PTR> result{0};
};

// Null for a window that does not exist or whose extra is not a DialogState; isDialog rests on
// this.
std::shared_ptr<DialogState> dialogState(HWND window) {
    return std::dynamic_pointer_cast<DialogState>(windowExtra(window));
}

// The window procedure of every dialog: the dialog procedure first, then
// the default handling of what it leaves (FALSE).
LRESULT dialogWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto state = dialogState(window);
    if (state && state->procedure != nullptr) {
        // TRUE means "handled"; the message's own result is then 0, as a
        // dialog procedure sets no other. WM_INITDIALOG passes its value on.
        const INT_PTR handled = state->procedure(window, message, wParam, lParam);
        // WM_INITDIALOG's result is the procedure's own return value, unchanged.
        if (message == WM_INITDIALOG) {
            return handled;
        }
        if (handled != 0) {
            return 0;
        }
    }
    // Sent only when the procedure left WM_CLOSE unhandled; with no IDCANCEL item, lParam is 0.
    if (message == WM_CLOSE) {
        // Closing a dialog is the same as its Cancel button.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerDialogClass() {
    // call_once makes repeated calls, from any thread, register the class only once.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = dialogWindowProcedure;
        windowClass.lpszClassName = kDialogClass;
        RegisterClassExA(&windowClass);
    });
}

HWND createDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC procedure,
                  LPARAM param, bool modal) {
    const DialogTemplate* dialog = findDialogTemplate(instance, templateName);
    // A missing template or a parent that no longer exists gives no dialog.
    if (dialog == nullptr || (parent != nullptr && !IsWindow(parent))) {
        return nullptr;
    }
    registerControlClasses();
    registerDialogClass();
    // WS_VISIBLE is removed so the dialog cannot show before WM_INITDIALOG; the template's own
    // flag decides afterwards.
    DWORD style = dialog->style & ~static_cast<DWORD>(WS_VISIBLE);
    if (modal) {
        // A modal dialog is always a top window. A modeless child template needs a parent, checked
        // next.
        style &= ~static_cast<DWORD>(WS_CHILD);
    }
    if ((style & WS_CHILD) != 0 && parent == nullptr) {
        return nullptr;
    }
    const SIZE base = dialogBaseUnits(*dialog);
    // The template's dialog units give the client rectangle. AdjustWindowRectEx grows it to the
    // outer size for this style, and the window is placed at the client's top-left corner.
    const RECT client = dialogUnitsToPixels(dialog->x, dialog->y, dialog->cx, dialog->cy, base);
    RECT outer = client;
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    const HWND window = CreateWindowExA(
        0, kDialogClass, dialog->caption, style, client.left, client.top, outer.right - outer.left,
        outer.bottom - outer.top, parent, nullptr, instance, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    // The state is attached only after CreateWindowExA returns, so messages sent during creation
    // find no state and go to DefWindowProcA. It has to be in place before the items are made and
    // before WM_INITDIALOG.
    auto state = std::make_shared<DialogState>();
    state->procedure = procedure;
    state->language = dialog->language;
    state->points = dialog->pointSize;
    updateWindow(window, [&](WindowRecord& record) { record.extra = state; });

    HWND focus = nullptr;
    for (const auto& item : dialog->items) {
        // Every CBS_DROPDOWNLIST bit must be set; the template's cy is kept for the open list, and
        // the closed box gets kClosedDropDownHeight.
        const bool dropDown = std::strcmp(item.className, kComboBoxClass) == 0 &&
                              (item.style & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST;
        const short height = dropDown ? kClosedDropDownHeight : item.cy;
        const RECT place = dialogUnitsToPixels(item.x, item.y, item.cx, height, base);
        // The item id travels as the menu handle, which is where GetDlgCtrlID reads it back.
        const HWND control = CreateWindowExA(
            0, item.className, item.text, item.style | WS_CHILD, place.left, place.top,
            place.right - place.left, place.bottom - place.top, window,
            reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
        if (control == nullptr) {
            // One item that fails destroys the whole dialog along with the items already made.
            DestroyWindow(window);
            return nullptr;
        }
        // The first template item that is a tab stop and is not disabled becomes WM_INITDIALOG's
        // wParam.
        if (focus == nullptr && (item.style & WS_TABSTOP) != 0 && (item.style & WS_DISABLED) == 0) {
            focus = control;
        }
    }
    SendMessageA(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    // The dialog procedure may have destroyed the window while handling WM_INITDIALOG.
    if (!IsWindow(window)) {
        return nullptr;
    }
    if (modal || (dialog->style & WS_VISIBLE) != 0) {
        ShowWindow(window, SW_SHOW);
    }
    runAutomationHook(window, DIALOG_AUTOMATION_CREATED);
    // The created hook may destroy the dialog; the caller then gets null.
    return IsWindow(window) ? window : nullptr;
}

bool japaneseLocale(const char* name) {
    // Matches a prefix "ja_JP", "ja." or "ja@", or exactly "ja". For example "ja_JP.UTF-8"
    // matches, and "jar" does not.
    return std::strncmp(name, "ja_JP", 5) == 0 || std::strcmp(name, "ja") == 0 ||
           std::strncmp(name, "ja.", 3) == 0 || std::strncmp(name, "ja@", 3) == 0;
}

}  // namespace

bool isDialog(HWND window) {
    return dialogState(window) != nullptr;
}

}  // namespace tavrin::platform

using tavrin::platform::findWindow;
using tavrin::platform::updateWindow;
using tavrin::platform::WindowRecord;

INT_PTR DialogBoxParamA(HINSTANCE instance, const char* templateName, HWND parent,
                        DLGPROC dialogProc, LPARAM param) {
    // -1 means the dialog could not be made, so no loop runs.
    const HWND dialog =
        tavrin::platform::createDialog(instance, templateName, parent, dialogProc, param, true);
    if (dialog == nullptr) {
        return -1;
    }
    const auto state = tavrin::platform::dialogState(dialog);
    // The parent is disabled only if it was enabled, so re-enabling it afterwards restores exactly
    // its earlier state.
    const bool disableParent = parent != nullptr && IsWindowEnabled(parent);
    if (disableParent) {
        EnableWindow(parent, FALSE);
    }
    const auto queue = tavrin::platform::currentThreadQueue();
    tavrin::platform::DialogNavigation navigation(dialog);
    tavrin::platform::DialogPainting painting(dialog, state->language, state->points);
    // Saved before focusFirst moves the focus into the dialog, and restored once the dialog is
    // destroyed.
    const HWND previousFocus = tavrin::platform::focusOfThread(GetCurrentThreadId());
    navigation.focusFirst();
    while (!state->ended && IsWindow(dialog)) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is posted again so the caller's own loop still sees it. Without EndDialog
            // the result is then 0.
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
                break;
            }
            // Messages that navigation consumes, such as Tab or a mnemonic, never reach a window
            // procedure.
            if (!navigation.take(msg)) {
                DispatchMessageA(&msg);
            }
            continue;
        }
        // EndDialog may have come in while the last messages were being handled.
        if (state->ended) {
            break;
        }
        // Shown as it is now, before the wait for what comes next.
        painting.refresh();
        // A true result from the idle hook means it did something, so the queue is checked again
        // instead of waiting.
        const bool again = tavrin::platform::runAutomationHook(dialog, DIALOG_AUTOMATION_IDLE);
        if (!again && !state->ended && IsWindow(dialog)) {
            queue->waitForInput();
        }
    }
    if (disableParent) {
        EnableWindow(parent, TRUE);
    }
    // A loop left by WM_QUIT or by the dialog's destruction returns 0.
    const INT_PTR result = state->ended ? state->result.load() : 0;
    DestroyWindow(dialog);
    SetFocus(IsWindow(previousFocus) ? previousFocus : nullptr);
    return result;
}

HWND CreateDialogParamA(HINSTANCE instance, const char* templateName, HWND parent,
                        DLGPROC dialogProc, LPARAM param) {
    return tavrin::platform::createDialog(instance, templateName, parent, dialogProc, param, false);
}

// Only marks the dialog ended and hides it; destruction happens in DialogBoxParamA's loop, which
// this function only wakes.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    const auto state = tavrin::platform::dialogState(dialog);
    if (!state) {
        return FALSE;
    }
    // The result is stored before ended, so a loop that sees ended true reads this value.
    state->result = result;
    state->ended = true;
    ShowWindow(dialog, SW_HIDE);
    PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the dialog's loop
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
    // The first child with the id wins when several share it.
    for (HWND child : tavrin::platform::childWindows(dialog)) {
        if (GetDlgCtrlID(child) == id) {
            return child;
        }
    }
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    const auto record = findWindow(control);
    // 0 for a window that does not exist.
    return record ? static_cast<int>(reinterpret_cast<intptr_t>(record->menu)) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // Signed reinterprets the bits: 0xFFFFFFFF becomes "-1", while the unsigned form gives
    // "4294967295".
    const std::string text =
        isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
    return SetDlgItemTextA(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    const HWND item = GetDlgItem(dialog, id);
    uint32_t value = 0;
    // A missing item or unparseable text both give 0 with translated set to FALSE.
    const bool ok = item != nullptr && tavrin::platform::parseDialogNumber(
                                           tavrin::platform::windowText(item), isSigned, value);
    if (translated != nullptr) {
        *translated = ok ? TRUE : FALSE;
    }
    return ok ? value : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text) {
    const HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int bufferSize) {
    const HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        // With no such item the buffer still ends up empty, provided it has room.
        if (buffer != nullptr && bufferSize > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, buffer, bufferSize));
}

BOOL SetWindowTextA(HWND window, const char* text) {
    LRESULT result = 0;
    // TRUE only when the message was delivered and WM_SETTEXT returned nonzero.
    return tavrin::platform::sendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text),
                                         result) &&
                   result != 0
               ? TRUE
               : FALSE;
}

int GetWindowTextA(HWND window, char* buffer, int bufferSize) {
    if (buffer == nullptr || bufferSize <= 0) {
        return 0;
    }
    // Emptied first, so a window that writes nothing leaves an empty string behind.
    buffer[0] = '\0';
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(bufferSize),
                                         reinterpret_cast<LPARAM>(buffer)));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    const HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        return FALSE;
    }
    // TRUE whenever the item exists, whatever the button does with the message.
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL EnableWindow(HWND window, BOOL enable) {
    bool wasDisabled = false;
    const bool found = updateWindow(window, [&](WindowRecord& record) {
        wasDisabled = (record.style & WS_DISABLED) != 0;
        if (enable) {
            record.style &= ~static_cast<DWORD>(WS_DISABLED);
        } else {
            record.style |= WS_DISABLED;
        }
    });
    // WM_ENABLE is sent only when the state actually changes. For example, enabling a disabled
    // window has wasDisabled true and enable TRUE, so the message is sent.
    if (found && wasDisabled == (enable != FALSE)) {
        SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    // Nonzero means the window had been disabled before this call.
    return found && wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    const auto record = findWindow(window);
    return record && (record->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    LONG_PTR previous = 0;
    // Only GWLP_USERDATA is kept; any other index returns 0 and changes nothing.
    if (index != GWLP_USERDATA) {
        return 0;
    }
    updateWindow(window, [&](WindowRecord& record) {
        previous = record.userData;
        record.userData = value;
    });
    return previous;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    const auto record = findWindow(window);
    return record && index == GWLP_USERDATA ? record->userData : 0;
}

LANGID GetSystemDefaultLangID() {
    constexpr LANGID kJapanese = 1041;
    constexpr LANGID kEnglish = 1033;
    // The first of these variables that is set and non-empty decides alone. LC_MESSAGES=C with
    // LANG=ja gives kEnglish, because LC_MESSAGES comes first.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return tavrin::platform::japaneseLocale(value) ? kJapanese : kEnglish;
        }
    }
    return kEnglish;
}
