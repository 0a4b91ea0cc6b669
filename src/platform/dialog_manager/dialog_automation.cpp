// Inputs of a person, made by a program: each produces the messages that
// the same input from the keyboard or the mouse produces.
#include "platform/dialog_manager/dialog_automation.h"

#include <mutex>

#include "platform/dialog_manager/dialog_controls.h"
#include "platform/dialog_manager/dialog_manager.h"
#include "platform/windows/window_manager.h"

namespace tavrin::platform {

namespace {

// The hook and its context share one mutex, so a call from another thread never sees a procedure
// paired with the wrong context.
struct AutomationHook {
    std::mutex mutex;
    DIALOGAUTOMATIONPROC procedure = nullptr;
    void* context = nullptr;
};

AutomationHook& hook() {
    // The object is never deleted, so it outlives static destruction and calls made during exit
    // still reach it.
    static AutomationHook* instance = new AutomationHook;  // used until exit
    return *instance;
}

// A person can reach a control that is shown, enabled, and whose dialog is
// enabled; the inputs come on the thread that owns it.
bool acceptsInput(HWND control) {
    const auto record = findWindow(control);
    if (!record || record->ownerThread != GetCurrentThreadId() || !IsWindowVisible(control)) {
        return false;
    }
    // The walk checks the control, then each parent while the window is a child, stopping after
    // the first top-level window. A disabled control, a disabled parent or a disabled dialog each
    // refuse input.
    for (auto r = record; r; r = findWindow(r->parent)) {
        if ((r->style & WS_DISABLED) != 0) {
            return false;
        }
        if ((r->style & WS_CHILD) == 0) {
            break;
        }
    }
    return true;
}

DWORD styleOf(HWND window) {
    const auto record = findWindow(window);
    return record ? record->style : 0;
}

// The header lives on this stack frame, so the parent must use it within the synchronous send. The
// parent's answer is returned; a non-zero answer to TCN_SELCHANGING vetoes a tab change.
LRESULT notifyParent(HWND control, UINT code) {
    NMHDR header{control, static_cast<UINT_PTR>(GetDlgCtrlID(control)), code};
    return SendMessageA(GetParent(control), WM_NOTIFY, header.idFrom,
                        reinterpret_cast<LPARAM>(&header));
}

// Escape sends a click command for IDCANCEL to the dialog itself, with whatever GetDlgItem finds
// as its source. Enter presses the first child button styled as the default push button, falling
// back to the IDOK control. Other keys return FALSE.
BOOL pressDialogKey(HWND dialog, UINT key) {
    if (!acceptsInput(dialog)) {
        return FALSE;
    }
    if (key == VK_ESCAPE) {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return TRUE;
    }
    if (key != VK_RETURN) {
        return FALSE;
    }
    HWND target = GetDlgItem(dialog, IDOK);
    for (HWND child : childWindows(dialog)) {
        if (isWindowOfClass(child, kButtonClass) &&
            (styleOf(child) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            target = child;
            break;
        }
    }
    if (target == nullptr || !acceptsInput(target)) {
        return FALSE;
    }
    SendMessageA(target, BM_CLICK, 0, 0);
    return TRUE;
}

}  // namespace

// The procedure and context are copied out under the lock and called after it is released, so a
// hook may set a new hook without deadlocking.
bool runAutomationHook(HWND dialog, UINT event) {
    DIALOGAUTOMATIONPROC procedure;
    void* context;
    {
        std::lock_guard lock(hook().mutex);
        procedure = hook().procedure;
        context = hook().context;
    }
    return procedure != nullptr && procedure(dialog, event, context) != FALSE;
}

}  // namespace tavrin::platform

using tavrin::platform::acceptsInput;
using tavrin::platform::isWindowOfClass;

void SetDialogAutomationHook(DIALOGAUTOMATIONPROC procedure, void* context) {
    auto& hook = tavrin::platform::hook();
    std::lock_guard lock(hook.mutex);
    hook.procedure = procedure;
    hook.context = context;
}

// Group boxes are of the button class but cannot be clicked. For other buttons, BM_CLICK runs the
// same click as the mouse, including the automatic check and radio changes.
BOOL DialogInputClick(HWND control) {
    if (!acceptsInput(control) || !isWindowOfClass(control, tavrin::platform::kButtonClass) ||
        (tavrin::platform::styleOf(control) & BS_TYPEMASK) == BS_GROUPBOX) {
        return FALSE;
    }
    SendMessageA(control, BM_CLICK, 0, 0);
    return TRUE;
}

BOOL DialogInputType(HWND edit, const char* text) {
    if (text == nullptr || !acceptsInput(edit) ||
        !isWindowOfClass(edit, tavrin::platform::kEditClass) ||
        (tavrin::platform::styleOf(edit) & ES_READONLY) != 0) {
        return FALSE;
    }
    // Typing first selects all the text, so the typed characters replace the edit's whole content.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    BOOL accepted = TRUE;
    for (const char* c = text; *c != '\0'; ++c) {
        // Every character is sent even after one is refused (for example a letter in a number
        // edit); the result is FALSE if any was refused.
        if (SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*c), 0) == 0) {
            accepted = FALSE;
        }
    }
    return accepted;
}

BOOL DialogInputKey(HWND window, UINT key) {
    if (tavrin::platform::isDialog(window)) {
        return tavrin::platform::pressDialogKey(window, key);
    }
    HWND target = window;
    if (isWindowOfClass(window, tavrin::platform::kEditClass)) {
        // The arrow keys in an up-down's buddy go to the up-down.
        if (!acceptsInput(window)) {
            return FALSE;
        }
        target = tavrin::platform::upDownOfBuddy(window);
    }
    const bool upDown = isWindowOfClass(target, tavrin::platform::kUpDownClass);
    const bool trackbar = isWindowOfClass(target, tavrin::platform::kTrackbarClass);
    if (target == nullptr || (!upDown && !trackbar) || !acceptsInput(target)) {
        return FALSE;
    }
    // An up-down takes only Up and Down, and only with the arrow-keys style. A trackbar is sent
    // any key and ignores those it does not handle.
    if (upDown && ((tavrin::platform::styleOf(target) & UDS_ARROWKEYS) == 0 ||
                   (key != VK_UP && key != VK_DOWN))) {
        return FALSE;
    }
    SendMessageA(target, WM_KEYDOWN, key, 0);
    return TRUE;
}

BOOL DialogInputSlide(HWND trackbar, int position) {
    if (!acceptsInput(trackbar) || !isWindowOfClass(trackbar, tavrin::platform::kTrackbarClass)) {
        return FALSE;
    }
    // The trackbar limits the position to its range, so the parent is told the position read back,
    // not the one asked for.
    SendMessageA(trackbar, TBM_SETPOS, TRUE, position);
    const auto reached = static_cast<WORD>(SendMessageA(trackbar, TBM_GETPOS, 0, 0));
    const HWND parent = GetParent(trackbar);
    const auto source = reinterpret_cast<LPARAM>(trackbar);
    SendMessageA(parent, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, reached), source);
    SendMessageA(parent, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), source);
    return TRUE;
}

BOOL DialogInputPick(HWND control, int index) {
    if (!acceptsInput(control)) {
        return FALSE;
    }
    if (isWindowOfClass(control, tavrin::platform::kComboBoxClass)) {
        // An index out of range clears the selection and returns CB_ERR; the parent then gets no
        // notification.
        if (SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) {
            return FALSE;
        }
        SendMessageA(GetParent(control), WM_COMMAND,
                     MAKEWPARAM(GetDlgCtrlID(control), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(control));
        return TRUE;
    }
    if (isWindowOfClass(control, tavrin::platform::kTabControlClass)) {
        const auto count = SendMessageA(control, TCM_GETITEMCOUNT, 0, 0);
        // The parent can refuse the change by answering TCN_SELCHANGING with a non-zero value; the
        // selection then stays.
        if (index < 0 || index >= count ||
            tavrin::platform::notifyParent(control, TCN_SELCHANGING) != 0) {
            return FALSE;
        }
        SendMessageA(control, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
        tavrin::platform::notifyParent(control, TCN_SELCHANGE);
        return TRUE;
    }
    return FALSE;
}

BOOL DialogInputClose(HWND dialog) {
    if (!tavrin::platform::isDialog(dialog) || !acceptsInput(dialog)) {
        return FALSE;
    }
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    return TRUE;
}
