// The dialog templates. Every position and size is in dialog units (x, y,
// width, height).
#include "dialogs/dialog_resources.h"

#include <array>
#include <mutex>

#include "dialogs/slider_rows.h"
#include "platform/core/sdk_module.h"
#include "platform/dialog_manager/dialog_template.h"

namespace tavrin::dialogs {

namespace {

using platform::DialogItemTemplate;
using platform::DialogTemplate;

// Base style of every control here: a visible child window. The helpers below add the
// class-specific styles to it.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Modal dialogs and sheets are framed popups with a caption and a system menu. DS_SHELLFONT makes
// the dialog use the typeface and point size that each template carries (kFont at kFontPoints).
constexpr DWORD kModalStyle = DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Pages carry DS_CONTROL so they can sit as children inside a sheet's tab control and take part in
// its tab-key navigation. There is no WS_VISIBLE, so a page created from this style starts hidden
// until the sheet shows it.
constexpr DWORD kPageStyle = DS_SHELLFONT | DS_CONTROL | WS_CHILD;
constexpr int kFontPoints = 8;
constexpr const char* kFont = "MS Shell Dlg";
constexpr const char* kCaptionJa = "プロパティ";
constexpr const char* kCaptionEn = "Property";

// A static label. The id defaults to -1 for labels the code never looks up; the analog page passes
// 1049 so that its "= msec" label has an id of its own.
constexpr DialogItemTemplate label(const char* text, short x, short y, short cx, short cy,
                                   int id = -1) {
    return {id, "Static", kChild | SS_LEFT, x, y, cx, cy, text};
}
constexpr DialogItemTemplate group(const char* text, short x, short y, short cx, short cy) {
    return {-1, "Button", kChild | BS_GROUPBOX, x, y, cx, cy, text};
}
// Single-line edit with a border, a tab stop and horizontal auto-scroll. The extra parameter adds
// ES_NUMBER for the slider rows, or ES_READONLY for the totals in the English format dialog.
constexpr DialogItemTemplate edit(int id, short x, short y, short cx, short cy, DWORD extra = 0) {
    return {id, "Edit", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | extra, x, y, cx, cy, ""};
}
// Drop-down list, always 83 wide; the height of 100 includes the opened list. CBS_SORT only
// affects CB_ADDSTRING, and the format dialog inserts its lines with CB_INSERTSTRING at explicit
// indices, so each line keeps the index the code relies on.
constexpr DialogItemTemplate dropDown(int id, short x, short y) {
    return {id,  "ComboBox", kChild | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
            x,   y,          83,
            100, ""};
}
// Push button of fixed size 60 x 13. With isDefault set it becomes BS_DEFPUSHBUTTON, which Enter
// activates; every template here gives that role to OK.
constexpr DialogItemTemplate button(int id, const char* text, short x, short y,
                                    bool isDefault = false) {
    return {id, "Button", kChild | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
            x,  y,        60,
            13, text};
}
// The tab control always gets kTabControl, the id the dialogs pass to GetDlgItem to find it.
constexpr DialogItemTemplate tabs(short x, short y, short cx, short cy) {
    return {kTabControl, WC_TABCONTROLA, kChild, x, y, cx, cy, ""};
}
constexpr DialogItemTemplate check(int id, const char* text, short x, short y, short cx, short cy) {
    return {id, "Button", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, x, y, cx, cy, text};
}
// Auto radio button. Windows treats a run of radios as one exclusive group from a WS_GROUP control
// up to the next WS_GROUP control, so only the first radio of each set gets WS_GROUP and the tab
// stop.
constexpr DialogItemTemplate radio(int id, const char* text, short x, short y, short cx, short cy,
                                   bool first) {
    return {id, "Button", kChild | BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0u),
            x,  y,        cx,
            cy, text};
}

// Fills items[n...] with a slider row: label, trackbar, number edit and
// up-down at the given columns.
struct RowColumns {
    // Column x positions and widths, in dialog units, for the label, the trackbar, the number edit
    // and the up-down. The trackbar's width of 90 and height of 10 are fixed inside addRow.
    short label, labelWidth, trackbar, edit, editWidth, upDown, upDownWidth;
};
// Writes four items at items[n] and advances n by 4; the caller's array must have room for them.
// All four controls of a row share the row's y.
constexpr void addRow(DialogItemTemplate* items, size_t& n, const SliderRow& row, short y,
                      const RowColumns& c) {
    items[n++] = label(row.label, c.label, y, c.labelWidth, 8);
    items[n++] = {row.trackbar,
                  TRACKBAR_CLASSA,
                  kChild | TBS_HORZ | TBS_NOTICKS | WS_TABSTOP,
                  c.trackbar,
                  y,
                  90,
                  10,
                  ""};
    items[n++] = edit(row.edit, c.edit, y, c.editWidth, 12, ES_NUMBER);
    // UDS_SETBUDDYINT makes the up-down write its position as text into its buddy window, and
    // UDS_ALIGNRIGHT places it at that buddy's right edge.
    items[n++] = {row.upDown,
                  UPDOWN_CLASSA,
                  kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                  c.upDown,
                  y,
                  c.upDownWidth,
                  12,
                  ""};
}

// ---- Camera format dialog ------------------------------------------------

struct FormatTexts {
    const char* videoFormat;
    const char* colour;
    const char* size;
    const char* subSample;
    const char* cameraSize;
    const char* hTotal;
    const char* vTotal;
    const char* hEffective;
    const char* vEffective;
    const char* hStart;
    const char* vStart;
    const char* frameRate;
    const char* waitTime;
    const char* clock;
    const char* cancel;
    const char* apply;
};

constexpr FormatTexts kFormatEn{"Video Format",   "Color / Compression(&C):",
                                "Size(&S):",      "Sub Sample(&B):",
                                "Camera Size",    "H Total",
                                "V Total",        "H Effective",
                                "V Effective",    "H Start",
                                "V Start",        "Frame Rate",
                                "Wait Time(&T):", "Clock(&C):",
                                "Cancel",         "Apply(&A)"};
constexpr FormatTexts kFormatJa{"ビデオ形式",
                                "色空間 / 圧縮(&C):",
                                "出力サイズ(&S):",
                                "間引き転送モード(&B):",
                                "カスタムサイズ",
                                "総水平画素",
                                "総垂直画素",
                                "有効水平画素",
                                "有効垂直画素",
                                "有効水平起点",
                                "有効垂直起点",
                                "フレームレート",
                                "フレーム間待ち時間(&T):",
                                "動作クロック(&C):",
                                "キャンセル",
                                "適用(&A)"};

// Builds the 29 controls of the format dialog in tab order. Their ids match the constants in the
// format dialog: lists 1009, 1010, 1012 and 1014, size edits 1039 to 1044, wait time 1045, and
// Apply 1002. totalsStyle is applied only to the H Total and V Total edits.
constexpr auto formatItems(const FormatTexts& t, DWORD totalsStyle) {
    return std::array{
        tabs(7, 7, 299, 185),
        group(t.videoFormat, 17, 24, 123, 104),
        label(t.colour, 25, 37, 60, 8),
        dropDown(1009, 49, 46),
        label(t.size, 25, 67, 48, 8),
        dropDown(1010, 49, 77),
        label(t.subSample, 25, 96, 70, 8),
        dropDown(1012, 49, 107),
        group(t.cameraSize, 145, 24, 149, 104),
        label(t.hTotal, 151, 37, 41, 8),
        edit(1039, 159, 46, 50, 12, totalsStyle),
        label(t.vTotal, 225, 37, 41, 8),
        edit(1040, 235, 46, 50, 12, totalsStyle),
        label(t.hEffective, 151, 67, 49, 8),
        edit(1041, 159, 77, 50, 12),
        label(t.vEffective, 225, 67, 49, 8),
        edit(1042, 235, 77, 50, 12),
        label(t.hStart, 151, 96, 49, 8),
        edit(1043, 159, 107, 50, 12),
        label(t.vStart, 225, 96, 49, 8),
        edit(1044, 233, 107, 50, 12),
        group(t.frameRate, 17, 131, 277, 48),
        label(t.waitTime, 25, 143, 76, 8),
        edit(1045, 49, 154, 83, 12),
        label(t.clock, 151, 143, 51, 8),
        dropDown(1014, 175, 154),
        button(IDOK, "OK", 116, 201, true),
        button(IDCANCEL, t.cancel, 181, 201),
        button(1002, t.apply, 246, 201),
    };
}

// The Japanese totals stay writable and the English ones are read-only. The format dialog disables
// all six size edits in both languages anyway.
constexpr auto kFormatItemsJa = formatItems(kFormatJa, 0);
constexpr auto kFormatItemsEn = formatItems(kFormatEn, ES_READONLY);

// ---- Sheets --------------------------------------------------------------------

constexpr auto sheetItems(const char* defaultText, const char* cancel, short tabHeight,
                          short buttonsY) {
    // A sheet holds only the tab control, into which the pages are created at run time, and the
    // Default, OK and Cancel buttons in a row at buttonsY. tabHeight and buttonsY fit the sheet to
    // its language's page.
    return std::array{
        tabs(4, 4, 286, tabHeight),
        button(kDefaultButton, defaultText, 100, buttonsY),
        button(IDOK, "OK", 165, buttonsY, true),
        button(IDCANCEL, cancel, 230, buttonsY),
    };
}

constexpr auto kImageSheetItemsJa = sheetItems("規定値(&D)", "キャンセル", 168, 177);
constexpr auto kImageSheetItemsEn = sheetItems("Default(&D)", "Cancel", 168, 177);
constexpr auto kAnalogSheetItemsJa = sheetItems("規定値(&D)", "キャンセル", 174, 182);
// The English analog sheet is shorter (tab 149, buttons at 161), matching its 238 x 126 page and
// its 178-high template.
constexpr auto kAnalogSheetItemsEn = sheetItems("Default(&D)", "Cancel", 149, 161);

// ---- Image Filter page (the same in both languages) ---------------------------

constexpr auto imagePageItems() {
    // The capacity is 46: the image rows take 9 x 4 = 36 items and the white-balance and Bayer
    // controls take 10 more. The static_assert below checks that every slot is filled.
    std::array<DialogItemTemplate, 46> items{};
    size_t n = 0;
    for (const auto& row : kImageRows) {
        // Each row's own y places it, so kImageRows alone decides the vertical layout of the
        // sliders.
        addRow(items.data(), n, row, row.y, RowColumns{0, 34, 40, 136, 30, 153, 10});
    }
    items[n++] = label("Auto white balance", 180, 38, 62, 8);
    // "Once" is a blank 8 x 8 push button, with its caption in the label beside it. Id 2074 is
    // what the image dialog handles as kOnce.
    items[n++] = {2074, "Button", kChild | BS_PUSHBUTTON | WS_TABSTOP, 180, 53, 8, 8, ""};
    items[n++] = label("Once", 195, 53, 40, 8);
    // Id 1035 is the "All frames" check box, kAllFrames in the image dialog.
    items[n++] = check(1035, "", 180, 68, 8, 8);
    items[n++] = label("All frames", 195, 68, 40, 8);
    items[n++] = label("Bayer Mode", 180, 102, 39, 8);
    // Four Bayer-mode radios whose index in the set is the stored bayerMode: 1029, 1031, 1032 and
    // 1033. The first one starts their group.
    items[n++] = radio(1029, "", 180, 116, 8, 8, true);
    items[n++] = radio(1031, "", 195, 116, 8, 8, false);
    items[n++] = radio(1032, "", 210, 116, 8, 8, false);
    items[n++] = radio(1033, "", 225, 116, 8, 8, false);
    // Returns the array together with the count of items written, so that the static_assert can
    // compare the two.
    return std::pair{items, n};
}
constexpr auto kImagePage = imagePageItems();
// Compilation fails if rows or controls are added or removed without changing the array's size
// from 46.
static_assert(kImagePage.second == kImagePage.first.size());

// ---- Gray Filter page (the same in both languages) ---------------------------

constexpr auto grayPageItems() {
    // The capacity is 48: 2 group boxes, 8 gray rows x 4 = 32 items, and 14 mode, auto-gain and
    // Bayer controls.
    std::array<DialogItemTemplate, 48> items{};
    size_t n = 0;
    items[n++] = group("Gain", 0, 0, 170, 70);
    items[n++] = group("Offset", 0, 72, 170, 70);
    for (const auto& row : kGrayRows) {
        addRow(items.data(), n, row, row.y, RowColumns{10, 24, 36, 132, 30, 155, 10});
    }
    items[n++] = label("Filter mode", 180, 5, 50, 8);
    // The gray-mode radios 1046, 1047 and 1048, in the order of grayMode 0, 1 and 2.
    items[n++] = radio(1046, "Bayer", 180, 18, 60, 10, true);
    items[n++] = radio(1047, "Bayer convert", 180, 30, 60, 10, false);
    items[n++] = radio(1048, "Grayscale", 180, 42, 60, 10, false);
    items[n++] = label("Auto Gain", 180, 64, 50, 8);
    // The WS_GROUP on this button ends the radio group that began at 1046. Without it, the
    // auto-radio exclusivity would run on through the controls that follow.
    items[n++] = {2074, "Button", kChild | BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 180, 76, 8,
                  8,    ""};
    items[n++] = label("Once", 195, 76, 40, 8);
    items[n++] = check(1035, "", 180, 88, 8, 8);
    items[n++] = label("All frames", 195, 88, 40, 8);
    items[n++] = label("Bayer Mode", 180, 109, 39, 8);
    items[n++] = radio(1029, "", 180, 123, 8, 8, true);
    items[n++] = radio(1031, "", 195, 123, 8, 8, false);
    items[n++] = radio(1032, "", 210, 123, 8, 8, false);
    items[n++] = radio(1033, "", 225, 123, 8, 8, false);
    return std::pair{items, n};
}
constexpr auto kGrayPage = grayPageItems();
static_assert(kGrayPage.second == kGrayPage.first.size());

// ---- Analog page (the same texts in both languages) ---------------------------

struct AnalogPlaces {
    bool japanese;
    short autoIrisX, autoIrisY, gainX, exposureX;
};

constexpr auto analogPageItems(const AnalogPlaces& p) {
    // The capacity is 30: six analog rows of 4 items and 6 check boxes and labels.
    std::array<DialogItemTemplate, 30> items{};
    size_t n = 0;
    for (size_t i = 0; i < kAnalogRows.size(); ++i) {
        // The Japanese template takes each row's y from kAnalogRowsJapaneseY[i] instead of the
        // row's own y. That array must have at least kAnalogRows.size() entries.
        const short y = p.japanese ? kAnalogRowsJapaneseY[i] : kAnalogRows[i].y;
        addRow(items.data(), n, kAnalogRows[i], y, RowColumns{7, 42, 50, 143, 35, 175, 11});
    }
    // Only the Auto Iris label and the Gain and Exposure check boxes move by language, through
    // AnalogPlaces. The mirror boxes keep the same position in both languages.
    items[n++] = label("Auto Iris", p.autoIrisX, p.autoIrisY, 40, 8);
    items[n++] = check(1036, "Gain", p.gainX, 28, 30, 10);
    items[n++] = check(1037, "Exposure", p.exposureX, 43, 46, 10);
    items[n++] = check(1028, "Mirror V", 202, 59, 41, 10);
    items[n++] = check(1030, "Mirror H", 202, 73, 41, 10);
    items[n++] = label("= msec", 139, 104, 102, 12, 1049);
    return std::pair{items, n};
}
constexpr auto kAnalogPageItemsJa = analogPageItems({true, 204, 14, 202, 202});
constexpr auto kAnalogPageItemsEn = analogPageItems({false, 192, 15, 193, 193});
static_assert(kAnalogPageItemsJa.second == kAnalogPageItemsJa.first.size());
static_assert(kAnalogPageItemsEn.second == kAnalogPageItemsEn.first.size());

// ---- The templates ---------------------------------------------------------------

const std::array<DialogTemplate, 12> kTemplates{{
    {kFormatDialogJa, kJapanese, kModalStyle, 0, 0, 313, 221, kCaptionJa, kFontPoints, kFont,
     kFormatItemsJa},
    {kFormatDialogEn, kEnglish, kModalStyle, 0, 0, 313, 221, kCaptionEn, kFontPoints, kFont,
     kFormatItemsEn},
    {kImageSheetJa, kJapanese, kModalStyle, 0, 0, 294, 194, kCaptionJa, kFontPoints, kFont,
     kImageSheetItemsJa},
    {kImageSheetEn, kEnglish, kModalStyle, 0, 0, 294, 194, kCaptionEn, kFontPoints, kFont,
     kImageSheetItemsEn},
    {kImagePageJa, kJapanese, kPageStyle, 0, 0, 251, 142, "", kFontPoints, kFont, kImagePage.first},
    {kImagePageEn, kEnglish, kPageStyle, 0, 0, 251, 142, "", kFontPoints, kFont, kImagePage.first},
    {kGrayPageJa, kJapanese, kPageStyle, 0, 0, 251, 142, "", kFontPoints, kFont, kGrayPage.first},
    {kGrayPageEn, kEnglish, kPageStyle, 0, 0, 251, 142, "", kFontPoints, kFont, kGrayPage.first},
    {kAnalogSheetJa, kJapanese, kModalStyle, 0, 0, 294, 199, kCaptionJa, kFontPoints, kFont,
     kAnalogSheetItemsJa},
    {kAnalogSheetEn, kEnglish, kModalStyle, 0, 0, 294, 178, kCaptionEn, kFontPoints, kFont,
     kAnalogSheetItemsEn},
    {kAnalogPageJa, kJapanese, kPageStyle, 0, 0, 251, 146, "", kFontPoints, kFont,
     kAnalogPageItemsJa.first},
    {kAnalogPageEn, kEnglish, kPageStyle, 0, 0, 238, 126, "", kFontPoints, kFont,
     kAnalogPageItemsEn.first},
}};

}  // namespace

// std::call_once makes the registration run once per process, even when several threads reach this
// call at the same time. The templates are registered under the handle that platform::sdkModule()
// returns.
void registerDialogResources() {
    static std::once_flag once;
    std::call_once(once,
                   [] { platform::registerDialogTemplates(platform::sdkModule(), kTemplates); });
}

// This compares the system default LANGID, not the user's UI language. Any value other than
// kJapanese selects the English templates and texts.
bool japaneseSystem() {
    return GetSystemDefaultLangID() == kJapanese;
}

}  // namespace tavrin::dialogs
