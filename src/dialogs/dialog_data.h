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

}  // namespace tavrin::dialogs
