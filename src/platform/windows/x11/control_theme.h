// The look of the dialogs' controls: every colour and measure the painter
// uses, in one place. Flat surfaces, one accent colour for what is chosen
// or has the focus, and plain outlines; measures are in pixels at 96 dots
// per inch and grow with the screen's resolution.
#pragma once

#include <cstdint>

namespace tavrin::x11 {

struct Colour {
    double red, green, blue;
};

constexpr Colour rgb(uint32_t value) {
    return Colour{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                  (value & 0xFF) / 255.0};
}

struct ControlTheme {
    // Families in order of preference; pango falls back along them, the
    // Japanese one taking the characters the first lacks.
    const char* fontFamilies = "DejaVu Sans, IPAGothic";

    Colour background = rgb(0xF2F3F5);  // dialogs, pages, tab bodies
    Colour field = rgb(0xFFFFFF);       // edits, lists, unchecked boxes
    Colour fieldDisabled = rgb(0xE9EBEE);
    Colour text = rgb(0x1E2329);
    Colour textDisabled = rgb(0x9AA1AA);
    Colour outline = rgb(0xA9B1BC);
    Colour outlineDisabled = rgb(0xCDD2D8);
    Colour groupLine = rgb(0xC8CED6);
    Colour button = rgb(0xE3E6EA);
    Colour buttonPressed = rgb(0xC9CED5);
    Colour accent = rgb(0x2F6FDE);
    Colour accentPressed = rgb(0x1F56B5);
    Colour onAccent = rgb(0xFFFFFF);
    Colour selection = rgb(0xCFE0FB);
    Colour channel = rgb(0xCDD2D8);
    Colour tabInactive = rgb(0xE3E6EA);

    double radius = 3.0;      // corners of buttons, fields and boxes
    double focusWidth = 2.0;  // the accent outline of the focused control
    double outlineWidth = 1.0;
    double boxSize = 13.0;      // check boxes and radio buttons, at most
    double textGap = 5.0;       // between a box and its text
    double fieldPadding = 4.0;  // text inside edits, lists and drop-downs
    double channelHeight = 4.0;
    double thumbWidth = 9.0;
    double tickLength = 3.0;
    double tabPadding = 10.0;  // either side of a tab's text
    double arrowSize = 3.5;    // half the width of the little triangles
};

inline constexpr ControlTheme kTheme{};

}  // namespace tavrin::x11
