// Windows on the user's screen. The surface-root windows (top-level
// windows, and the children of another client's window) are shown by the
// display module's presenter when the environment names a display
// (DISPLAY set, TAVRIN_DISPLAY not "off") and the module loads and
// connects; otherwise, or once the connection is lost, they live in memory
// alone, as they always do besides.
//
// The module is connected when the first such window is shown and
// disconnected, its thread joined, when the last one goes away and when
// the library unloads. Every function here may be called on any thread,
// but never while the window manager's lock or a surface's lock is held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/win_types.h"
#include "platform/windows/presenter_interface.h"

namespace tavrin::platform {

// A surface root became visible: show it on the display from now on.
void windowShown(HWND window);
// Place, size, visibility or title of a window changed.
void windowChanged(HWND window);
// A window shown on the display was destroyed.
void windowLeftDisplay(HWND window);
// Part of a shown window's surface changed (client coordinates).
void surfaceDamaged(HWND window, const RECT& rect);

// The size of the screen: the display's, or the fixed size without one.
SIZE screenSize();

// What became of another client's window taken as a window of ours.
enum class Adoption { Adopted, Headless, Missing };
Adoption adoptForeignWindow(HWND window, uint32_t foreignWindow, SIZE& size);

// The dialog font of that many points on the display: its average
// character width and line height in pixels. False without a display
// module that paints controls.
bool dialogFontUnits(int points, SIZE& units);

// Paints the controls described into a shown surface-root window's
// surface, in the dialog font of that many points, and shows the result.
// The module may write into the looks' itemEdges. False when nothing was
// painted (no display, or the window is not shown).
bool paintWindowControls(HWND window, const TavrinControlLook* looks, size_t count,
                         const char* language, int points);

// For tests and measurements: the display's id of a shown window (0 when
// it is not shown), and the presenter's counters (false without one).
uint32_t displayWindowOf(HWND window);
bool presenterStatistics(TavrinPresenterStats& stats);
// How many characters were painted as boxes, for want of a glyph in any
// font, since the process began.
uint64_t missingGlyphsPainted();

}  // namespace tavrin::platform
