// The controls that dialogs are built from: buttons (push, default push,
// automatic check box, automatic radio button, group box), static texts,
// edits, drop-down lists, trackbars, up-down controls and tab controls.
//
// Each is a window class whose procedure keeps the control's state (its
// items, selection, range, position, check) beside the window record and
// follows a person's pointer and keys. The controls do not draw: what
// each shows is described (pictureOf) for the display module to paint.
// Control procedures run on the thread that owns the control, like every
// window procedure, so the state needs no lock.
//
// Controls tell their parent about changes a person makes, as WM_COMMAND
// (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE), WM_HSCROLL (trackbars),
// WM_VSCROLL (up-downs) and WM_NOTIFY (tab controls).
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/win_types.h"

namespace tavrin::platform {

inline constexpr const char* kButtonClass = "Button";
inline constexpr const char* kStaticClass = "Static";
inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kComboBoxClass = "ComboBox";
inline constexpr const char* kTrackbarClass = TRACKBAR_CLASSA;
inline constexpr const char* kUpDownClass = UPDOWN_CLASSA;
inline constexpr const char* kTabControlClass = WC_TABCONTROLA;
// The pop-up list of an open drop-down.
inline constexpr const char* kDropListClass = "ComboLBox";

// Opens (wParam TRUE) or closes a drop-down's list; the open list's
// window, 0 while it is closed.
inline constexpr UINT kShowDropDown = 0x014F;
inline constexpr UINT kGetDroppedState = 0x0157;
// The rectangle (lParam, a RECT) of a tab control's tab wParam.
inline constexpr UINT kTabItemRect = 0x130A;
// What a control posts itself while an arrow is held down.
inline constexpr UINT kRepeatMessage = 0x0113;

// What a control shows, for painting: a TavrinControlLook without the
// place, the focus and the disabled state, which its window gives.
struct ControlPicture {
    uint32_t kind = 0;   // TavrinControlKind; 0 for a window that shows nothing
    uint32_t state = 0;  // TAVRIN_LOOK_* of the control's own state
    std::string text;
    std::vector<std::string> items;
    int32_t minimum = 0, maximum = 0, position = 0, tickFrequency = 0, selectionStart = 0;
    HWND list = nullptr;  // a drop-down's open list
};
ControlPicture pictureOf(HWND control);

// Keeps where the display module painted a control's parts, for the
// pointer: where a tab control's tabs end (and their height, last), or
// where each byte offset of an edit's text lies. text is what was
// painted. An edge left kUnmeasured means the module did not say.
inline constexpr int32_t kUnmeasured = INT32_MIN;
void keepPaintedEdges(HWND control, const std::string& text, std::vector<int32_t> edges);

// Registers the control classes; later calls do nothing.
void registerControlClasses();

// True when window is a live window of the class (case-insensitive).
bool isWindowOfClass(HWND window, const char* className);

// The window's text, "" for a window that does not exist.
std::string windowText(HWND window);

// Reads text as a decimal whole number: optional spaces, a '-' when
// isSigned, digits, nothing after them, within the 32-bit range of its
// kind. Returns false (value 0) for anything else.
bool parseDialogNumber(const std::string& text, bool isSigned, uint32_t& value);

// The automatic radio buttons that share a group with button: the siblings
// from the last one at or before it that starts a group (WS_GROUP) up to the
// next one that starts a group.
std::vector<HWND> radioGroupOf(HWND button);

// The up-down control whose buddy is edit, or 0.
HWND upDownOfBuddy(HWND edit);

}  // namespace tavrin::platform
