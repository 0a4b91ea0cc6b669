// Dialog templates: the description from which the dialog manager builds a
// dialog and its controls. Templates are data compiled into the library and
// registered for the module that holds them; DialogBoxParamA and
// CreateDialogParamA find them by module and template id.
#pragma once

#include <span>

#include "platform/core/win_types.h"

namespace tavrin::platform {

// Positions and sizes are in dialog units: a quarter of the font's average
// character width horizontally, an eighth of its height vertically.
struct DialogItemTemplate {
    int id;                 // -1 for items that are never addressed
    const char* className;  // "Button", "Edit", "Static", "ComboBox", trackbar, ...
    DWORD style;            // control styles with WS_CHILD, WS_VISIBLE, ...
    short x, y, cx, cy;
    const char* text;  // UTF-8
};

struct DialogTemplate {
    int id;
    LANGID language;
    DWORD style;
    short x, y, cx, cy;
    const char* caption;  // UTF-8
    int pointSize;
    const char* fontName;
    std::span<const DialogItemTemplate> items;
};

// Makes templates findable in module. They are borrowed and must outlive
// every dialog (static data). A template id registered again for the same
// module replaces the earlier one.
void registerDialogTemplates(HMODULE module, std::span<const DialogTemplate> templates);

// The template of module named by name, an integer id made with
// MAKEINTRESOURCEA; nullptr when the module or the id is unknown.
const DialogTemplate* findDialogTemplate(HMODULE module, const char* name);

// The average character of a dialog font in pixels, of which a dialog unit
// is a quarter across and an eighth down. Without a display the 8-point
// shell font's 6 x 13.
inline constexpr SIZE kFixedBaseUnits{6, 13};

// The base units of a template's font: measured on the display when the
// display module paints dialogs, else the fixed ones.
SIZE dialogBaseUnits(const DialogTemplate& dialog);

// Dialog units in pixels for a font of the given base units.
RECT dialogUnitsToPixels(short x, short y, short cx, short cy, SIZE base = kFixedBaseUnits);

}  // namespace tavrin::platform
