// The windows of the settings dialogs: the modal dialog or sheet made from
// the SDK's templates, the pages inside a sheet's tab control and their tabs.
#pragma once

#include "TavrinPlatform.h"

namespace tavrin::dialogs {

// Runs the modal dialog of the Japanese or English template (by the system's
// language) over parent, its procedure handed record on WM_INITDIALOG;
// returns what EndDialog was given.
INT_PTR runModalDialog(HWND parent, int japanese, int english, DLGPROC procedure, void* record);

// Creates a sheet's page from its template inside the tab control, where
// the pages of every sheet sit, still hidden; nullptr when it failed.
HWND createSheetPage(HWND tabs, int japanese, int english, DLGPROC procedure, void* record);

// Adds a tab named text at index.
void insertTab(HWND tabs, int index, const char* text);

}  // namespace tavrin::dialogs
