/*
 * Sends the trackbar, up-down and edit messages for one slider row, addressing each control by its
 * ID in the row.
 */
#include "dialogs/slider_rows.h"

namespace tavrin::dialogs {

void setUpSliderRow(HWND page, const SliderRow& row, int32_t value, bool enabled) {
    const HWND trackbar = GetDlgItem(page, row.trackbar);
    const HWND upDown = GetDlgItem(page, row.upDown);
    const HWND edit = GetDlgItem(page, row.edit);
    SendMessageA(trackbar, TBM_SETRANGEMAX, TRUE, row.maximum);
    SendMessageA(trackbar, TBM_SETRANGEMIN, TRUE, row.minimum);
    SendMessageA(trackbar, TBM_SETPOS, TRUE, value);
    SendMessageA(trackbar, TBM_SETTICFREQ, static_cast<WPARAM>(row.ticFrequency), 0);
    // UDM_SETRANGE32 carries the full 32-bit minimum and maximum, so a signed range such as -255
    // to 255 reaches the up-down as given.
    SendMessageA(upDown, UDM_SETRANGE32, static_cast<WPARAM>(row.minimum), row.maximum);
    SendMessageA(upDown, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(value), 0));
    SendMessageA(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    // The signed flag makes a negative value, passed through as UINT, show with its minus sign,
    // for example -32 as -32.
    SetDlgItemInt(page, row.edit, static_cast<UINT>(value), TRUE);
    for (HWND control : {trackbar, upDown, edit}) {
        EnableWindow(control, enabled ? TRUE : FALSE);
    }
}

void showSliderValue(HWND page, int trackbar, int edit, int32_t value) {
    SendDlgItemMessageA(page, trackbar, TBM_SETPOS, TRUE, value);
    SetDlgItemInt(page, edit, static_cast<UINT>(value), TRUE);
}

int32_t trackbarPosition(HWND page, int trackbar) {
    return static_cast<int32_t>(SendDlgItemMessageA(page, trackbar, TBM_GETPOS, 0, 0));
}

}  // namespace tavrin::dialogs
