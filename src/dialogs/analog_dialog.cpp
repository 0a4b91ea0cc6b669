// The analog gain sheet and its one page: global gain and exposure sliders
// that reach the camera as they move, the locked colour gains, the exposure
// readout, automatic iris and mirroring.
#include <cstdio>

#include "dialogs/dialog_data.h"
#include "dialogs/dialog_resources.h"
#include "dialogs/dialog_windows.h"
#include "dialogs/live_sheet.h"
#include "dialogs/open_dialogs.h"
#include "dialogs/parameter_backup.h"
#include "dialogs/settings_dialogs.h"
#include "dialogs/slider_rows.h"
#include "settings/parameter_ranges.h"
#include "settings/settings_groups.h"

namespace tavrin::dialogs {

namespace {

using Field = ParameterField;

// The fields of the slider rows, in the order of kAnalogRows; only the
// global gain and the exposure rows are enabled.
constexpr std::array<Field, 6> kRowFields{
    &settings::CameraParameters::globalGain,  &settings::CameraParameters::colorGainG1,
    &settings::CameraParameters::colorGainR,  &settings::CameraParameters::colorGainB,
    &settings::CameraParameters::colorGainG2, &settings::CameraParameters::exposure};
// Passed to setUpSliderRow with each row's value. The four colour gains are shown but cannot be
// moved; only the Default button changes them.
constexpr std::array<bool, 6> kRowEnabled{true, false, false, false, false, true};

// The front and back of kAnalogRows are taken as the gain and exposure rows, which kRowFields also
// lists first and last. Reordering either table breaks these constants and the enabled flags.
constexpr const SliderRow& kGainRow = kAnalogRows.front();
constexpr const SliderRow& kExposureRow = kAnalogRows.back();
constexpr int kGainTrackbar = kGainRow.trackbar;
constexpr int kGainEdit = kGainRow.edit;
constexpr int kExposureTrackbar = kExposureRow.trackbar;
constexpr int kExposureEdit = kExposureRow.edit;
// Dialog item ids of controls on the page.
constexpr int kMirrorV = 1028;
constexpr int kMirrorH = 1030;
constexpr int kIrisByGain = 1036;
constexpr int kIrisByExposure = 1037;
constexpr int kReadout = 1049;

// What the Default button restores: the first-run analog settings.
constexpr settings::AnalogGroup kDefaults{};
// On Default only these two go through the host; the colour gains are written straight into the
// parameters.
constexpr int32_t kDefaultGain = kDefaults.globalGain;
constexpr int32_t kDefaultExposure = kDefaults.exposure;

// Record for the page's dialog procedure, handed to createSheetPage through recordProcedure. host
// and parameters are set by runAnalogDialog before any dialog exists.
struct AnalogPage {
    HWND window = nullptr;
    bool ready = false;  // false until the page's initialisation has ended
    DialogHost* host = nullptr;
    settings::CameraParameters* parameters = nullptr;
};

// Holds the page record, so the page's state lives exactly as long as the sheet's. open is given
// the page window once it has been created.
struct AnalogSheet {
    HWND window = nullptr;
    AnalogPage page;
    OpenDialog* open = nullptr;
};

using settings::CameraParameters;

// The nine analog values and the Bayer mode, restored in this order on
// Cancel.
constexpr std::array<ParameterField, 10> kAnalogBlock{
    &CameraParameters::globalGain, &CameraParameters::colorGainG1, &CameraParameters::colorGainR,
    &CameraParameters::colorGainB, &CameraParameters::colorGainG2, &CameraParameters::exposure,
    &CameraParameters::mirrorV,    &CameraParameters::mirrorH,     &CameraParameters::autoIris,
    &CameraParameters::bayerMode};

// Formatted with two decimals after an equals sign, so 6.5 ms shows as "=6.50ms".
void writeReadout(HWND page, int32_t exposure) {
    char text[64];
    std::snprintf(text, sizeof text, "=%.2fms", settings::exposureMilliseconds(exposure));
    SetDlgItemTextA(page, kReadout, text);
}

// Fills every control from the parameters before ready is set. As a result, the EN_CHANGE messages
// this raises are ignored instead of reaching the camera.
INT_PTR initialisePage(HWND page, AnalogPage& data) {
    data.window = page;
    auto& p = *data.parameters;
    for (size_t i = 0; i < kAnalogRows.size(); ++i) {
        setUpSliderRow(page, kAnalogRows[i], p.*kRowFields[i], kRowEnabled[i]);
    }
    CheckDlgButton(page, kMirrorV, p.mirrorV != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kMirrorH, p.mirrorH != 0 ? BST_CHECKED : BST_UNCHECKED);
    // Any autoIris other than 1 or 2 leaves both iris boxes as the template has them.
    if (p.autoIris == 1) {
        CheckDlgButton(page, kIrisByExposure, BST_CHECKED);
    } else if (p.autoIris == 2) {
        CheckDlgButton(page, kIrisByGain, BST_CHECKED);
    }
    writeReadout(page, p.exposure);
    data.ready = true;
    return FALSE;
}

INT_PTR pageCommand(HWND page, AnalogPage& data, int id, int code) {
    auto& p = *data.parameters;
    // Typing in an edit moves its trackbar and hands the value to the host at once. GetDlgItemInt
    // reads the text as signed and gives 0 for text it cannot read.
    if (code == EN_CHANGE) {
        if (!data.ready) {
            return TRUE;
        }
        const auto value = static_cast<int32_t>(GetDlgItemInt(page, id, nullptr, TRUE));
        if (id == kGainEdit) {
            SendDlgItemMessageA(page, kGainTrackbar, TBM_SETPOS, TRUE, value);
            data.host->adjustGlobalGain(value);
        } else if (id == kExposureEdit) {
            SendDlgItemMessageA(page, kExposureTrackbar, TBM_SETPOS, TRUE, value);
            data.host->adjustExposure(value);
            // Only the exposure has a readout to refresh.
            writeReadout(page, value);
        }
        return TRUE;
    }
    if (code != BN_CLICKED) {
        return FALSE;
    }
    // Read after the click, so checked is the box's new state.
    const bool checked = IsDlgButtonChecked(page, id) == BST_CHECKED;
    switch (id) {
        case kMirrorV:
            // Done on the image by the frame pipeline; the camera is not told.
            data.host->setMirrorV(checked ? 1 : 0);
            return TRUE;
        // Unlike vertical mirroring, the horizontal flag is both sent to the camera and stored.
        case kMirrorH:
            data.host->sendMirrorH(checked ? 1 : 0);
            data.host->setMirrorH(checked ? 1 : 0);
            return TRUE;
        // The two iris boxes keep at most one checked: checking one clears the other, and
        // unchecking either sets autoIris to 0. autoIris is written straight into the parameters
        // without a camera call.
        case kIrisByGain:
            if (checked) {
                CheckDlgButton(page, kIrisByExposure, BST_UNCHECKED);
            }
            p.autoIris = checked ? 2 : 0;
            return TRUE;
        case kIrisByExposure:
            if (checked) {
                CheckDlgButton(page, kIrisByGain, BST_UNCHECKED);
            }
            p.autoIris = checked ? 1 : 0;
            return TRUE;
        default:
            return FALSE;
    }
}

INT_PTR pageMessage(HWND page, AnalogPage& data, UINT message, WPARAM wParam, LPARAM lParam) {
    // A trackbar move only writes its position into the paired edit. The EN_CHANGE that this
    // raises then updates the host, so slider and typing share one path.
    if (message == WM_HSCROLL) {
        const int trackbar = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        const int edit = trackbar == kGainTrackbar       ? kGainEdit
                         : trackbar == kExposureTrackbar ? kExposureEdit
                                                         : 0;
        if (edit != 0) {
            SetDlgItemInt(page, edit, static_cast<UINT>(trackbarPosition(page, trackbar)), TRUE);
        }
        return TRUE;
    }
    if (message == WM_COMMAND) {
        return pageCommand(page, data, LOWORD(wParam), HIWORD(wParam));
    }
    return FALSE;
}

INT_PTR initialiseSheet(HWND sheet, AnalogSheet& data) {
    data.window = sheet;
    const HWND tabs = GetDlgItem(sheet, kTabControl);
    // There is one tab only, index 0, so the TCN_SELCHANGE handling in sheetMessage can only show
    // this page again.
    insertTab(tabs, 0, "Analog Gain");
    const HWND page =
        createSheetPage(tabs, kAnalogPageJa, kAnalogPageEn,
                        recordProcedure<AnalogPage, initialisePage, pageMessage>, &data.page);
    // If the page cannot be created, the sheet still runs with data.page.window null. sheetCommand
    // checks for that before reading the edits.
    if (page != nullptr) {
        ShowWindow(page, SW_SHOW);
        data.open->setTarget(page);
    }
    return FALSE;
}

INT_PTR sheetCommand(HWND sheet, AnalogSheet& data, int id, int code) {
    if (code != BN_CLICKED) {
        return FALSE;
    }
    auto& p = *data.page.parameters;
    const HWND page = data.page.window;
    switch (id) {
        // The edits' values are copied into the parameters only on OK. While the sheet was open
        // they reached the host through adjustGlobalGain and adjustExposure.
        case IDOK:
            if (page != nullptr) {
                p.globalGain = static_cast<int32_t>(GetDlgItemInt(page, kGainEdit, nullptr, TRUE));
                p.exposure =
                    static_cast<int32_t>(GetDlgItemInt(page, kExposureEdit, nullptr, TRUE));
            }
            EndDialog(sheet, IDOK);
            return TRUE;
        // Cancel only ends the dialog. runLiveSheet, given kAnalogBlock and the resend callback,
        // puts the earlier values back.
        case IDCANCEL:
            EndDialog(sheet, IDCANCEL);
            return TRUE;
        // The colour gains are reset in the parameters only, and gain and exposure through the
        // host. Mirroring and automatic iris are not reset.
        case kDefaultButton:
            p.colorGainG1 = kDefaults.colorGainG1;
            p.colorGainR = kDefaults.colorGainR;
            p.colorGainB = kDefaults.colorGainB;
            p.colorGainG2 = kDefaults.colorGainG2;
            data.page.host->adjustGlobalGain(kDefaultGain);
            data.page.host->adjustExposure(kDefaultExposure);
            if (page != nullptr) {
                showSliderValue(page, kGainTrackbar, kGainEdit, kDefaultGain);
                showSliderValue(page, kExposureTrackbar, kExposureEdit, kDefaultExposure);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

INT_PTR sheetMessage(HWND sheet, AnalogSheet& data, UINT message, WPARAM wParam, LPARAM lParam) {
    // Every notification is reported handled; only a change to tab 0 acts.
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->code == TCN_SELCHANGE &&
            SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0) == 0) {
            ShowWindow(data.page.window, SW_SHOW);
        }
        return TRUE;
    }
    if (message == WM_COMMAND) {
        return sheetCommand(sheet, data, LOWORD(wParam), HIWORD(wParam));
    }
    return FALSE;
}

}  // namespace

// The sheet record lives in the lambda for the whole modal run. The pointers handed to the dialog
// procedures therefore stay valid until runModalDialog returns.
int runAnalogDialog(DialogHost& host, HWND parent) {
    const auto run = [&](OpenDialog& open) {
        AnalogSheet sheet;
        sheet.page.host = &host;
        sheet.page.parameters = &host.parameters();
        sheet.open = &open;
        return runModalDialog(parent, kAnalogSheetJa, kAnalogSheetEn,
                              recordProcedure<AnalogSheet, initialiseSheet, sheetMessage>, &sheet);
    };
    // The camera is sent the restored sensor settings.
    return runLiveSheet(host, DialogKind::Analog, kAnalogBlock, run,
                        [&] { host.sendSensorSettings(); });
}

// Writes the edit rather than the trackbar, so the page's EN_CHANGE path moves the trackbar and
// calls adjustGlobalGain just as a typed value would. When liveUpdateTarget gives no window,
// nothing happens.
void irisSetGain(DialogHost& host, int32_t gain) {
    if (const HWND page = liveUpdateTarget(DialogKind::Analog, host)) {
        SetDlgItemInt(page, kGainEdit, static_cast<UINT>(gain), TRUE);
    }
}

// Works like irisSetGain through the exposure edit, whose EN_CHANGE also refreshes the readout.
void irisSetExposure(DialogHost& host, int32_t exposure) {
    if (const HWND page = liveUpdateTarget(DialogKind::Analog, host)) {
        SetDlgItemInt(page, kExposureEdit, static_cast<UINT>(exposure), TRUE);
    }
}

}  // namespace tavrin::dialogs
