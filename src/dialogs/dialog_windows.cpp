/*
 * Creates the settings dialogs' windows from templates in the module named by
 * platform::kSdkModuleName: a modal dialog that blocks until EndDialog, and modeless pages
 * parented to a sheet's tab control. Both hand the record pointer over as the WM_INITDIALOG
 * lParam. recordProcedure keeps that pointer, so the record must outlive the window.
 */
#include "dialogs/dialog_windows.h"

#include "dialogs/dialog_resources.h"
#include "platform/core/sdk_module.h"

namespace tavrin::dialogs {

namespace {

// Where a page sits inside its sheet's tab control, below the tabs.
constexpr int kPageLeft = 30;
constexpr int kPageTop = 25;

HINSTANCE sdkModule() {
    return GetModuleHandleA(platform::kSdkModuleName);
}

}  // namespace

INT_PTR runModalDialog(HWND parent, int japanese, int english, DLGPROC procedure, void* record) {
    return DialogBoxParamA(sdkModule(), MAKEINTRESOURCEA(templateFor(japanese, english)), parent,
                           procedure, reinterpret_cast<LPARAM>(record));
}

HWND createSheetPage(HWND tabs, int japanese, int english, DLGPROC procedure, void* record) {
    const HWND page =
        CreateDialogParamA(sdkModule(), MAKEINTRESOURCEA(templateFor(japanese, english)), tabs,
                           procedure, reinterpret_cast<LPARAM>(record));
    if (page != nullptr) {
        // Only the position changes; SWP_NOSIZE keeps the size from the template, and the offsets
        // are in pixels from the tab control's client origin.
        SetWindowPos(page, nullptr, kPageLeft, kPageTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return page;
}

void insertTab(HWND tabs, int index, const char* text) {
    TCITEMA tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = const_cast<char*>(text);
    SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab));
}

}  // namespace tavrin::dialogs
