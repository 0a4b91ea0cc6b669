// The dialog manager: dialogs built from templates (platform/dialog_template.h)
// out of the controls of platform/dialog_controls.h, the modal loop, and the
// dialog item helpers (GetDlgItem, SetDlgItemInt, ...). The Win32-shaped
// functions themselves are declared in the public platform header.
//
// A modal dialog runs on the calling thread:
//
//   DialogBoxParamA: create, WM_INITDIALOG, show, hook "created"
//     loop until EndDialog:  deliver sent messages, dispatch one posted
//                            message, or (queue empty) hook "idle", wait
//   destroy the dialog and its controls, return EndDialog's value
#pragma once

#include "platform/core/win_types.h"

namespace tavrin::platform {

inline constexpr const char* kDialogClass = "#32770";

// True when window is a live dialog made by DialogBoxParamA or
// CreateDialogParamA.
bool isDialog(HWND window);

}  // namespace tavrin::platform
