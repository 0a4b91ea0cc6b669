// The controls that dialogs are built from: buttons (push, default push,
// automatic check box, automatic radio button, group box), static texts,
// edits, drop-down lists, trackbars, up-down controls and tab controls.
//
// Each is a window class whose procedure keeps the control's state (its
// items, selection, range, position, check) beside the window record. Only
// the state is kept; drawing the controls is left to a presenter. Control
// procedures run on the thread that owns the control, like every window
// procedure, so the state needs no lock.
//
// Controls tell their parent about changes a person makes, as WM_COMMAND
// (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE), WM_HSCROLL (trackbars),
// WM_VSCROLL (up-downs) and WM_NOTIFY (tab controls).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/win_types.h"

namespace tavrin::platform {

inline constexpr const char* kButtonClass = "Button";
inline constexpr const char* kStaticClass = "Static";
inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kComboBoxClass = "ComboBox";
inline constexpr const char* kTrackbarClass = TRACKBAR_CLASSA;
inline constexpr const char* kUpDownClass = UPDOWN_CLASSA;
inline constexpr const char* kTabControlClass = WC_TABCONTROLA;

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

// The up-down control whose buddy is edit, or 0.
HWND upDownOfBuddy(HWND edit);

}  // namespace tavrin::platform
