// The record a dialog procedure works on: handed over with WM_INITDIALOG and
// kept in the dialog's user data for the messages that follow.
#pragma once

#include "TavrinPlatform.h"

namespace tavrin::dialogs {

// The dialog's record, stored on WM_INITDIALOG; nullptr for messages that
// arrive before it.
template <typename Data>
Data* dialogData(HWND dialog, UINT message, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    }
    return reinterpret_cast<Data*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

// The dialog procedure of a record: initialise on WM_INITDIALOG, handle for
// every message after it; FALSE for the messages before the record arrives.
template <typename Data, INT_PTR (*initialise)(HWND, Data&),
          INT_PTR (*handle)(HWND, Data&, UINT, WPARAM, LPARAM)>
INT_PTR recordProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Data* data = dialogData<Data>(dialog, message, lParam);
    if (data == nullptr) {
        return FALSE;
    }
    if (message == WM_INITDIALOG) {
        return initialise(dialog, *data);
    }
    return handle(dialog, *data, message, wParam, lParam);
}

}  // namespace tavrin::dialogs
