// The camera format dialog: the stored size table, colour mode, sub-sampling,
// wait time and clock. Only the colour mode and the wait time can be edited;
// the other controls are shown but disabled.
#include <cstdio>
#include <string>

#include "dialogs/dialog_data.h"
#include "dialogs/dialog_resources.h"
#include "dialogs/dialog_windows.h"
#include "dialogs/open_dialogs.h"
#include "dialogs/settings_dialogs.h"
#include "settings/settings_store.h"

namespace tavrin::dialogs {

namespace {

constexpr int kColourList = 1009;
constexpr int kSizeList = 1010;
constexpr int kSubSampleList = 1012;
constexpr int kClockList = 1014;
// The ids of the size list and the size edits match the controls built by formatItems in
// dialog_resources.cpp.
constexpr int kFirstSizeEdit = 1039;  // TH, TV, EH, EV, EHS, EVS: 1039 to 1044
constexpr int kLastSizeEdit = 1044;
constexpr int kWaitTimeEdit = 1045;
constexpr int kApply = 1002;

// The texts that vary by language. colours[i] becomes line i of the colour list, so the index of
// the selected line is the stored colorIndex.
struct FormatTexts {
    const char* tab;
    const char* colours[6];
    const char* custom;
    const char* clock;
};

constexpr FormatTexts kTextsEn{"Stream Format",
                               {"Monochrome 8bit", "Monochrome 10bit *", "Color 24bit",
                                "Color 32bit", "Color 48bit *", "Color 64bit *"},
                               "Custom",
                               "Nomal"};
constexpr FormatTexts kTextsJa{"ストリーム形式",
                               {"白黒 8bit", "白黒 10bit ※", "カラー 24bit", "カラー 32bit",
                                "カラー 48bit ※", "カラー 64bit ※"},
                               "カスタム",
                               "標準"};

// One run of the dialog. The table starts with the dialog's defaults, which
// stay when the registry cannot be read.
struct FormatDialog {
    HWND window = nullptr;
    settings::FormatTable table = [] {
        settings::FormatTable t;
        t.modes = settings::FormatModes{0, 0, 10, 0};
        return t;
    }();

    // The number of stored sizes. The "Custom" line always sits at this index in the size list.
    int32_t sizeCount() const { return static_cast<int32_t>(table.sizes.size()); }
};

// CB_INSERTSTRING puts the line at the given index even in a CBS_SORT list, so the line numbers
// stay equal to the table positions.
void insertLine(HWND dialog, int list, int index, const char* text) {
    SendDlgItemMessageA(dialog, list, CB_INSERTSTRING, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(text));
}

void selectLine(HWND dialog, int list, int index) {
    SendDlgItemMessageA(dialog, list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int selectedLine(HWND dialog, int list) {
    return static_cast<int>(SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0));
}

// Shows only the effective size; for example, an entry of 640 wide and 480 high gives "640 x 480".
std::string sizeLine(const settings::SizeEntry& entry) {
    char text[32];
    std::snprintf(text, sizeof text, "%d x %d", entry.width, entry.height);
    return text;
}

// The values are listed in the order of edits 1039 to 1044: total width, total height, width,
// height, start x, start y.
void showSizeEntry(HWND dialog, const settings::SizeEntry& entry) {
    const int32_t values[] = {entry.totalWidth, entry.totalHeight, entry.width,
                              entry.height,     entry.startX,      entry.startY};
    for (int id = kFirstSizeEdit; id <= kLastSizeEdit; ++id) {
        SetDlgItemInt(dialog, id, static_cast<UINT>(values[id - kFirstSizeEdit]), FALSE);
    }
}

// Reads each edit as an unsigned number with no error flag, so an empty or non-numeric edit reads
// as 0. The buffers field is not taken from any control.
settings::SizeEntry sizeEntryFromEdits(HWND dialog) {
    const auto value = [dialog](int id) {
        return static_cast<int32_t>(GetDlgItemInt(dialog, id, nullptr, FALSE));
    };
    settings::SizeEntry entry;
    entry.totalWidth = value(1039);
    entry.totalHeight = value(1040);
    entry.width = value(1041);
    entry.height = value(1042);
    entry.startX = value(1043);
    entry.startY = value(1044);
    return entry;
}

// Loads the table before filling the lists, so the stored selections index the lines inserted
// here. Returning FALSE leaves the focus where Windows put it.
INT_PTR initialise(HWND dialog, FormatDialog& data) {
    data.window = dialog;
    settings::SettingsStore::loadFormatTable(data.table);
    const FormatTexts& texts = japaneseSystem() ? kTextsJa : kTextsEn;
    const auto& modes = data.table.modes;

    insertTab(GetDlgItem(dialog, kTabControl), 0, texts.tab);

    // Inserts the six colour lines. A stored colorIndex outside 0 to 5 leaves the list with no
    // selection.
    for (int i = 0; i < 6; ++i) {
        insertLine(dialog, kColourList, i, texts.colours[i]);
    }
    selectLine(dialog, kColourList, modes.colorIndex);
    // The sub-sample and clock lists each get a single line, so only a stored value of 0 shows a
    // selection in them.
    insertLine(dialog, kSubSampleList, 0, "1/1");
    selectLine(dialog, kSubSampleList, modes.subSample);
    insertLine(dialog, kClockList, 0, texts.clock);
    selectLine(dialog, kClockList, modes.clock);

    const int32_t count = data.sizeCount();
    for (int32_t i = 0; i < count; ++i) {
        insertLine(dialog, kSizeList, i, sizeLine(data.table.sizes[i]).c_str());
    }
    insertLine(dialog, kSizeList, count, texts.custom);
    const int32_t selected = data.table.selectedSize;
    selectLine(dialog, kSizeList, selected);

    // "Custom", or a stored selection past the table, shows an empty entry.
    const bool stored = selected >= 0 && selected < count;
    showSizeEntry(dialog,
                  stored ? data.table.sizes[selected] : settings::SizeEntry{0, 0, 0, 0, 0, 0, 10});
    SetDlgItemInt(dialog, kWaitTimeEdit, static_cast<UINT>(modes.waitTime), FALSE);

    // Apply is disabled last because filling the edits above sends EN_CHANGE, which dialogMessage
    // answers by enabling Apply.
    for (int id : {kApply, kSizeList, kSubSampleList, kClockList}) {
        EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
    for (int id = kFirstSizeEdit; id <= kLastSizeEdit; ++id) {
        EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
    return FALSE;
}

// Takes the controls into the table. A list without a selection leaves its
// value as it was loaded.
void readControls(HWND dialog, FormatDialog& data) {
    auto& modes = data.table.modes;
    for (auto [list, field] :
         {std::pair{kColourList, &modes.colorIndex}, std::pair{kSubSampleList, &modes.subSample},
          std::pair{kClockList, &modes.clock}}) {
        // A result of CB_ERR (-1) means no selection, so the loaded value stays.
        const int line = selectedLine(dialog, list);
        if (line >= 0) {
            *field = line;
        }
    }
    // The wait time is always taken; an empty edit stores 0.
    modes.waitTime = static_cast<int32_t>(GetDlgItemInt(dialog, kWaitTimeEdit, nullptr, FALSE));

    const int32_t count = data.sizeCount();
    const int line = selectedLine(dialog, kSizeList);
    settings::SizeEntry entry = sizeEntryFromEdits(dialog);
    if (line == count) {
        // "Custom" adds an entry before "Custom", unless the table is full or
        // the entry is empty: a size of no pixels would leave the camera
        // unable to take a frame.
        const bool empty = entry.width <= 0 || entry.height <= 0;
        if (count < settings::FormatTable::kMaxSizes && !empty) {
            data.table.sizes.push_back(entry);
            insertLine(dialog, kSizeList, count, sizeLine(entry).c_str());
            selectLine(dialog, kSizeList, count);
            data.table.selectedSize = count;
        }
    } else if (line >= 0 && line < count) {
        // The edited entry keeps the stored buffers, since no control shows that field.
        entry.buffers = data.table.sizes[line].buffers;
        data.table.sizes[line] = entry;
        // Deleting and reinserting the line updates its "w x h" text. Deleting removes the
        // selection, so the line is selected again afterwards.
        SendDlgItemMessageA(dialog, kSizeList, CB_DELETESTRING, static_cast<WPARAM>(line), 0);
        insertLine(dialog, kSizeList, line, sizeLine(entry).c_str());
        selectLine(dialog, kSizeList, line);
        data.table.selectedSize = line;
    }
    // Apply stays disabled until the next list or edit change.
    EnableWindow(GetDlgItem(dialog, kApply), FALSE);
}

INT_PTR command(HWND dialog, FormatDialog& data, int id, int code) {
    // OK and Apply both take the controls into the table and save it to the registry; only OK
    // closes the dialog.
    if (code == BN_CLICKED && id == IDOK) {
        readControls(dialog, data);
        settings::SettingsStore::saveFormatTable(data.table);
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    // Cancel closes without saving. Anything an earlier Apply saved stays in the registry.
    if (code == BN_CLICKED && id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    if (code == BN_CLICKED && id == kApply) {
        readControls(dialog, data);
        settings::SettingsStore::saveFormatTable(data.table);
        return TRUE;
    }
    // Any list change enables Apply. Choosing a stored size shows its values; choosing "Custom"
    // leaves the edits as they were.
    if (code == CBN_SELCHANGE) {
        if (id == kSizeList) {
            const int line = selectedLine(dialog, kSizeList);
            if (line >= 0 && line < data.sizeCount()) {
                showSizeEntry(dialog, data.table.sizes[line]);
            }
        }
        EnableWindow(GetDlgItem(dialog, kApply), TRUE);
        return TRUE;
    }
    if (code == EN_CHANGE) {
        EnableWindow(GetDlgItem(dialog, kApply), TRUE);
        return TRUE;
    }
    return FALSE;
}

INT_PTR dialogMessage(HWND dialog, FormatDialog& data, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND) {
        return FALSE;
    }
    return command(dialog, data, LOWORD(wParam), HIWORD(wParam));
}

}  // namespace

// Returns 0 when mayOpen refuses, and otherwise 1 whatever button closed the dialog. Acquisition
// is stopped during the dialog and put back into the same state afterwards.
int runCameraDialog(DialogHost& host, HWND parent) {
    OpenDialog open(DialogKind::Format, host);
    if (!mayOpen(open, host)) {
        return 0;
    }
    const int32_t state = host.acquisitionState();
    if (state == kStateStreaming || state == kStateCapture) {
        host.stopPreview();
    }
    // The templates must be registered before runModalDialog looks up the template id.
    registerDialogResources();
    FormatDialog data;
    const INT_PTR result =
        runModalDialog(parent, kFormatDialogJa, kFormatDialogEn,
                       recordProcedure<FormatDialog, initialise, dialogMessage>, &data);
    // The host reloads only when the dialog returned IDOK; a save made with Apply and then closed
    // with Cancel does not trigger a reload here.
    if (result == IDOK) {
        host.reloadFormatSettings();
    }
    if (state == kStateStreaming) {
        host.startPreview();
    } else if (state == kStateCapture) {
        host.capture();
    }
    return 1;
}

}  // namespace tavrin::dialogs
