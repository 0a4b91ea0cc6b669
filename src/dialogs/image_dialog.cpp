// The image filter sheet: the Image Filter page always, the Gray Filter
// page in the monochrome colour modes. The controls write the filter and
// gray settings as they move; Cancel puts back the copy of the start.
#include <array>
#include <span>

#include "dialogs/dialog_data.h"
#include "dialogs/dialog_resources.h"
#include "dialogs/dialog_windows.h"
#include "dialogs/live_sheet.h"
#include "dialogs/open_dialogs.h"
#include "dialogs/parameter_backup.h"
#include "dialogs/settings_dialogs.h"
#include "dialogs/slider_rows.h"
#include "settings/settings_binding.h"

namespace tavrin::dialogs {

namespace {

using settings::CameraParameters;
using Field = ParameterField;

// The fields of the slider rows, in the order of kImageRows and kGrayRows.
constexpr std::array<Field, 9> kImageFields{&CameraParameters::brightness,
                                            &CameraParameters::contrast,
                                            &CameraParameters::hue,
                                            &CameraParameters::saturation,
                                            &CameraParameters::sharpness,
                                            &CameraParameters::bayerGainRed,
                                            &CameraParameters::bayerGainGreen,
                                            &CameraParameters::bayerGainBlue,
                                            &CameraParameters::gamma};
// The gray fields in kGrayRows order: four gains, then four offsets, each set in the order R, G1,
// G2, B.
constexpr std::array<Field, 8> kGrayFields{
    &CameraParameters::grayGainR,    &CameraParameters::grayGainG1,
    &CameraParameters::grayGainG2,   &CameraParameters::grayGainB,
    &CameraParameters::grayOffsetR,  &CameraParameters::grayOffsetG1,
    &CameraParameters::grayOffsetG2, &CameraParameters::grayOffsetB};

// Everything the pages edit, saved when the dialog opens.
constexpr std::array<Field, 23> kFilterBlock{&CameraParameters::brightness,
                                             &CameraParameters::contrast,
                                             &CameraParameters::hue,
                                             &CameraParameters::saturation,
                                             &CameraParameters::sharpness,
                                             &CameraParameters::bayerGainRed,
                                             &CameraParameters::bayerGainGreen,
                                             &CameraParameters::bayerGainBlue,
                                             &CameraParameters::gamma,
                                             &CameraParameters::bayerMode,
                                             &CameraParameters::grayMode,
                                             &CameraParameters::grayGainR,
                                             &CameraParameters::grayGainG1,
                                             &CameraParameters::grayGainG2,
                                             &CameraParameters::grayGainB,
                                             &CameraParameters::grayOffsetR,
                                             &CameraParameters::grayOffsetG1,
                                             &CameraParameters::grayOffsetG2,
                                             &CameraParameters::grayOffsetB,
                                             &CameraParameters::bayerGainAuto,
                                             &CameraParameters::whiteBalanceOnce1,
                                             &CameraParameters::whiteBalanceOnce2,
                                             &CameraParameters::grayAutoCount};

// The index in this set is the bayerMode value; for example, radio 1032 means mode 2.
constexpr std::array<int, 4> kBayerRadios{1029, 1031, 1032, 1033};
// The index in this set is the grayMode value: 1046 is 0, 1047 is 1, 1048 is 2.
constexpr std::array<int, 3> kGrayModeRadios{1046, 1047, 1048};
constexpr int kOnce = 2074;
constexpr int kAllFrames = 1035;

// Sent by the capture thread's live updates: put the fields back into the
// controls of both pages.
constexpr UINT kRefreshMessage = WM_USER + 0x210;

// sliders[i] enables image row i, in kImageRows order.
struct EnableFlags {
    std::array<bool, 9> sliders{};
    bool balanceAndBayer = false;  // white balance and Bayer mode controls
};

// Colour indexes 0 and 1 are the monochrome modes and 2 to 5 are colour. Any other index leaves
// every flag false, so every image slider is disabled. Example: index 3 enables all nine sliders
// and the white-balance and Bayer controls.
EnableFlags enableFlagsFor(int32_t colourIndex) {
    EnableFlags flags;
    if (colourIndex == 0 || colourIndex == 1) {
        // Brightness, contrast, sharpness, gamma: the colour controls mean
        // nothing in a gray image.
        flags.sliders = {true, true, false, false, true, false, false, false, true};
    } else if (colourIndex >= 2 && colourIndex <= 5) {
        flags.sliders.fill(true);
        flags.balanceAndBayer = true;
    }
    return flags;
}

struct FilterPage {
    HWND window = nullptr;
    CameraParameters* parameters = nullptr;
    EnableFlags flags;
    bool gray = false;
    bool ready = false;  // false until the page's initialisation has ended
    // The other page of the sheet: both pages carry the Bayer radios, and a
    // choice on one shows on the other, where OK may read it.
    FilterPage* sibling = nullptr;

    // Row layout for this page: kGrayRows on the gray page, kImageRows on the image page.
    std::span<const SliderRow> rows() const {
        return gray ? std::span<const SliderRow>(kGrayRows)
                    : std::span<const SliderRow>(kImageRows);
    }
    // The member pointer for row i, read and written as (*parameters).*field(i).
    Field field(size_t row) const { return gray ? kGrayFields[row] : kImageFields[row]; }
};

// The sheet's record for one run. The two page records live inside it, so the pages' records last
// as long as the modal run.
struct FilterSheet {
    HWND window = nullptr;
    CameraParameters* parameters = nullptr;
    bool grayPresent = false;
    FilterPage image;
    FilterPage gray;
    OpenDialog* open = nullptr;
};

// Checks the radio but unchecks none of the others. A mode outside 0 to 3 is ignored.
void checkBayerRadio(HWND page, int32_t mode) {
    if (mode >= 0 && mode < static_cast<int32_t>(kBayerRadios.size())) {
        CheckDlgButton(page, kBayerRadios[static_cast<size_t>(mode)], BST_CHECKED);
    }
}

// Checks the radio of mode alone (none for a mode outside 0..3).
void showBayerMode(HWND page, int32_t mode) {
    if (page == nullptr) {
        return;
    }
    for (int id : kBayerRadios) {
        CheckDlgButton(page, id, BST_UNCHECKED);
    }
    checkBayerRadio(page, mode);
}

// Gray rows are always enabled; image rows follow flags.sliders. ready is set last, so the
// EN_CHANGE sent while the edits are being filled does not write back into the parameters.
INT_PTR initialisePage(HWND page, FilterPage& data) {
    data.window = page;
    auto& p = *data.parameters;
    const auto rows = data.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        setUpSliderRow(page, rows[i], p.*data.field(i), data.gray || data.flags.sliders[i]);
    }
    if (data.gray) {
        const int32_t mode = p.grayMode;
        if (mode >= 0 && mode < static_cast<int32_t>(kGrayModeRadios.size())) {
            CheckDlgButton(page, kGrayModeRadios[static_cast<size_t>(mode)], BST_CHECKED);
        }
    } else {
        // Only the image page enables or disables Once, All frames and the Bayer radios by colour
        // mode. The gray page leaves them enabled.
        const BOOL enabled = data.flags.balanceAndBayer ? TRUE : FALSE;
        for (int id : {kOnce, kAllFrames, 1029, 1031, 1032, 1033}) {
            EnableWindow(GetDlgItem(page, id), enabled);
        }
    }
    checkBayerRadio(page, p.bayerMode);
    data.ready = true;
    return FALSE;
}

// Skips a page whose window was never created, such as the gray page in the colour modes.
void refreshPage(const FilterPage& data) {
    const HWND page = data.window;
    if (page == nullptr) {
        return;
    }
    const auto rows = data.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        showSliderValue(page, rows[i].trackbar, rows[i].edit, (*data.parameters).*data.field(i));
    }
    showBayerMode(page, data.parameters->bayerMode);
}

// A Bayer radio stores its index and mirrors it on the sibling page. showBayerMode ignores a
// sibling that has no window.
INT_PTR pageButton(HWND page, FilterPage& data, int id) {
    auto& p = *data.parameters;
    for (size_t i = 0; i < kBayerRadios.size(); ++i) {
        if (id == kBayerRadios[i]) {
            p.bayerMode = static_cast<int32_t>(i);
            if (data.sibling != nullptr) {
                showBayerMode(data.sibling->window, p.bayerMode);
            }
            return TRUE;
        }
    }
    if (data.gray) {
        for (size_t i = 0; i < kGrayModeRadios.size(); ++i) {
            if (id == kGrayModeRadios[i]) {
                p.grayMode = static_cast<int32_t>(i);
                return TRUE;
            }
        }
        if (id == kAllFrames) {
            // A toggle of its own, apart from the box's check state.
            p.grayAutoCount = p.grayAutoCount == 0 ? -1 : 0;
            return TRUE;
        }
        // On the gray page, Once sets the count to 1, whatever its value was before.
        if (id == kOnce) {
            p.grayAutoCount = 1;
            return TRUE;
        }
        return FALSE;
    }
    // On the image page, All frames follows the box's check state and clears both once flags.
    if (id == kAllFrames) {
        p.bayerGainAuto = IsDlgButtonChecked(page, kAllFrames) == BST_CHECKED ? 1 : 0;
        p.whiteBalanceOnce1 = 0;
        p.whiteBalanceOnce2 = 0;
        return TRUE;
    }
    // Once turns auto on with both once flags set, and unchecks All frames so that the two choices
    // never show together.
    if (id == kOnce) {
        p.bayerGainAuto = 1;
        p.whiteBalanceOnce1 = 1;
        p.whiteBalanceOnce2 = 1;
        CheckDlgButton(page, kAllFrames, BST_UNCHECKED);
        return TRUE;
    }
    return FALSE;
}

INT_PTR pageMessage(HWND page, FilterPage& data, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto rows = data.rows();
    // lParam is the trackbar's window. The new position goes to the row's edit, as a signed
    // number, and into the field. Every scroll message returns TRUE.
    if (message == WM_HSCROLL) {
        const int trackbar = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].trackbar == trackbar) {
                const int32_t value = trackbarPosition(page, trackbar);
                SetDlgItemInt(page, rows[i].edit, static_cast<UINT>(value), TRUE);
                (*data.parameters).*data.field(i) = value;
            }
        }
        return TRUE;
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == EN_CHANGE) {
        // Edit changes that arrive before initialisation has ended are ignored.
        if (!data.ready) {
            return TRUE;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].edit == id) {
                const auto value = static_cast<int32_t>(GetDlgItemInt(page, id, nullptr, TRUE));
                (*data.parameters).*data.field(i) = value;
                // TBM_SETPOS does not send WM_HSCROLL, so moving the trackbar here does not feed
                // back into the edit.
                SendDlgItemMessageA(page, rows[i].trackbar, TBM_SETPOS, TRUE, value);
            }
        }
        return TRUE;
    }
    return code == BN_CLICKED ? pageButton(page, data, id) : FALSE;
}

HWND createPage(HWND tabs, int japanese, int english, FilterPage& page) {
    return createSheetPage(tabs, japanese, english,
                           recordProcedure<FilterPage, initialisePage, pageMessage>, &page);
}

// The image page is tab 0 and is shown at once. The gray tab and page are added only in the
// monochrome modes, and that page starts hidden.
INT_PTR initialiseSheet(HWND sheet, FilterSheet& data) {
    data.window = sheet;
    const HWND tabs = GetDlgItem(sheet, kTabControl);
    insertTab(tabs, 0, "Image Filter");
    if (const HWND page = createPage(tabs, kImagePageJa, kImagePageEn, data.image)) {
        ShowWindow(page, SW_SHOW);
    }
    if (data.grayPresent) {
        insertTab(tabs, 1, "Gray Filter");
        if (const HWND page = createPage(tabs, kGrayPageJa, kGrayPageEn, data.gray)) {
            ShowWindow(page, SW_HIDE);
        }
    }
    // The sheet is handed to the open-dialog record after both pages exist, so a refresh sent to
    // the sheet reaches their windows.
    data.open->setTarget(sheet);
    return FALSE;
}

// Every edit of a page into its field.
void readPage(const FilterPage& data) {
    if (data.window == nullptr) {
        return;
    }
    const auto rows = data.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        (*data.parameters).*data.field(i) =
            static_cast<int32_t>(GetDlgItemInt(data.window, rows[i].edit, nullptr, TRUE));
    }
}

// Default writes the FilterGroup defaults into the parameters and shows them without closing the
// sheet. A later Cancel still puts back the copy taken at the start.
void applyDefaults(FilterSheet& data) {
    auto& p = *data.parameters;
    settings::toParameters(settings::FilterGroup{}, p);
    refreshPage(data.image);
    if (data.grayPresent) {
        // The gains and offsets take their defaults; the gray mode stays.
        settings::GrayGroup defaults;
        defaults.mode = p.grayMode;
        settings::toParameters(defaults, p);
        refreshPage(data.gray);
    }
}

// OK reads every edit of both pages. It then takes the Bayer mode from the image page's radios; if
// none is checked, the last bayerMode stays.
INT_PTR sheetCommand(HWND sheet, FilterSheet& data, int id, int code) {
    if (code != BN_CLICKED) {
        return FALSE;
    }
    switch (id) {
        case IDOK:
            readPage(data.image);
            if (data.grayPresent) {
                readPage(data.gray);
            }
            for (size_t i = 0; i < kBayerRadios.size(); ++i) {
                if (data.image.window != nullptr &&
                    IsDlgButtonChecked(data.image.window, kBayerRadios[i]) == BST_CHECKED) {
                    data.parameters->bayerMode = static_cast<int32_t>(i);
                    break;
                }
            }
            EndDialog(sheet, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(sheet, IDCANCEL);
            return TRUE;
        case kDefaultButton:
            applyDefaults(data);
            return TRUE;
        default:
            return FALSE;
    }
}

INT_PTR sheetMessage(HWND sheet, FilterSheet& data, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // The tab control's own index decides which page is shown: 0 is the image page, any other
        // is the gray page. Without a gray page there is only one tab. Every WM_NOTIFY returns
        // TRUE.
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header != nullptr && header->code == TCN_SELCHANGE) {
                const bool first = SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0) == 0;
                ShowWindow(data.image.window, first ? SW_SHOW : SW_HIDE);
                ShowWindow(data.gray.window, first ? SW_HIDE : SW_SHOW);
            }
            return TRUE;
        }
        // Puts the current fields back into both pages. A page with no window is skipped.
        case kRefreshMessage:
            refreshPage(data.image);
            refreshPage(data.gray);
            return TRUE;
        case WM_COMMAND:
            return sheetCommand(sheet, data, LOWORD(wParam), HIWORD(wParam));
        default:
            return FALSE;
    }
}

// Does nothing unless liveUpdateTarget returns a sheet. SendMessageA to a window of another thread
// waits until the dialog's thread has handled the message.
void refreshOpenDialog(DialogHost& host) {
    if (const HWND sheet = liveUpdateTarget(DialogKind::Filter, host)) {
        SendMessageA(sheet, kRefreshMessage, 0, 0);
    }
}

}  // namespace

// The return value is whatever runLiveSheet returns. The lambda builds the sheet record on its
// stack, so the record lives for exactly one modal run.
int runImageDialog(DialogHost& host, HWND parent) {
    const auto run = [&](OpenDialog& open) {
        auto& p = host.parameters();
        const int32_t colourIndex = host.colourModeIndex();
        FilterSheet sheet;
        sheet.parameters = &p;
        // Only colour indexes 0 and 1 add the gray page.
        sheet.grayPresent = colourIndex == 0 || colourIndex == 1;
        sheet.open = &open;
        // Both pages share the parameters and the flags; the gray page ignores the slider flags.
        for (FilterPage* page : {&sheet.image, &sheet.gray}) {
            page->parameters = &p;
            page->flags = enableFlagsFor(colourIndex);
        }
        sheet.gray.gray = true;
        // The sibling links let a Bayer choice on either page show on the other page.
        sheet.image.sibling = &sheet.gray;
        sheet.gray.sibling = &sheet.image;
        return runModalDialog(parent, kImageSheetJa, kImageSheetEn,
                              recordProcedure<FilterSheet, initialiseSheet, sheetMessage>, &sheet);
    };
    // Nothing of the filter block is sent to the camera.
    return runLiveSheet(host, DialogKind::Filter, kFilterBlock, run, [] {});
}

// Only refreshes an open filter sheet; the capture thread has already written the new values.
void whiteBalanceChanged(DialogHost& host) {
    refreshOpenDialog(host);
}

// Same as whiteBalanceChanged: shows the new gray values in an open sheet.
void grayGainsChanged(DialogHost& host) {
    refreshOpenDialog(host);
}

}  // namespace tavrin::dialogs
