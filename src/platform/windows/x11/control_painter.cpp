/*
 * Paints dialog controls into a caller's 32-bit pixel buffer with cairo for shapes and pango for
 * text. ControlPainter::paint wraps the buffer in a cairo image surface, builds a pango context at
 * the painter's resolution and the requested language, and hands both to a Canvas that also holds
 * the dialog font and the scale from theme measures to pixels. Each look is clipped to its own
 * clip rectangle, then paintOne sends it by kind to one painter, which takes colours and sizes
 * from kTheme. Some painters write positions back through look.itemEdges, and every layout built
 * adds its unknown-glyph count to the total paint returns. Both public methods hold mutex_ while
 * they use the shared font map.
 */
#include "platform/windows/x11/control_painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/x11/control_theme.h"

namespace tavrin::x11 {

namespace {

// Theme measures are given at this resolution. paint divides the painter's resolution by it to get
// the scale: at 144 the scale is 1.5, so a measure of 2 becomes round(3) = 3 pixels.
constexpr double kThemeResolution = 96.0;

// Turns a C free function into a unique_ptr deleter, so each pointer alias below releases its
// object with the matching library call when it leaves scope.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* object) const { Free(object); }
};
void unrefObject(void* object) {
    g_object_unref(object);
}
// Deleter for the GObject-based pango objects (contexts, layouts); it drops one reference rather
// than freeing outright.
struct ObjectUnref {
    void operator()(void* object) const { unrefObject(object); }
};
using ContextPointer = std::unique_ptr<PangoContext, ObjectUnref>;
using LayoutPointer = std::unique_ptr<PangoLayout, ObjectUnref>;
using FontPointer =
    std::unique_ptr<PangoFontDescription, Freer<PangoFontDescription, pango_font_description_free>>;
using MetricsPointer =
    std::unique_ptr<PangoFontMetrics, Freer<PangoFontMetrics, pango_font_metrics_unref>>;
using SurfacePointer =
    std::unique_ptr<cairo_surface_t, Freer<cairo_surface_t, cairo_surface_destroy>>;
using CairoPointer = std::unique_ptr<cairo_t, Freer<cairo_t, cairo_destroy>>;

// Pango sizes are fixed-point, so the point size is multiplied by PANGO_SCALE. The description is
// built from the theme's family list and owned by the returned pointer.
FontPointer dialogFont(int points) {
    FontPointer font(pango_font_description_from_string(kTheme.fontFamilies));
    pango_font_description_set_size(font.get(), points * PANGO_SCALE);
    return font;
}

// A label's text without its '&' marks, and the byte range of the
// character the single '&' underlines ("&&" stands for '&').
struct Label {
    std::string text;
    // Both stay -1 when no character is underlined; otherwise end is the exclusive byte offset
    // just past the marked character.
    int underlineStart = -1;
    int underlineEnd = -1;
};

// Byte count of a UTF-8 sequence, read from its lead byte: 0xC3 gives 2, 0xE2 gives 3. ASCII and
// stray continuation bytes count as 1.
int utf8Length(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
}

// Worked case: "Save && &Quit" becomes "Save & Quit". The "&&" emits one '&' and sets no
// underline, and "&Q" underlines bytes 7 to 8.
Label parseLabel(const char* text) {
    Label label;
    for (const char* c = text; *c != '\0';) {
        if (*c != '&') {
            label.text.push_back(*c++);
            continue;
        }
        ++c;
        // A trailing '&' with nothing after it is dropped.
        if (*c == '\0') {
            break;
        }
        // Only the first single '&' sets the underline. Later single marks are removed from the
        // text but underline nothing.
        if (*c != '&' && label.underlineStart < 0) {
            label.underlineStart = static_cast<int>(label.text.size());
            label.underlineEnd = label.underlineStart + utf8Length(static_cast<unsigned char>(*c));
        }
        const int length = utf8Length(static_cast<unsigned char>(*c));
        // Copies the whole UTF-8 sequence so the underline range spans a full character. The copy
        // stops early if the string ends inside a sequence.
        for (int i = 0; i < length && *c != '\0'; ++i) {
            label.text.push_back(*c++);
        }
    }
    return label;
}

void setColour(cairo_t* cr, const Colour& colour) {
    cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

// Builds a closed subpath from four quarter arcs, starting at the top-right corner. The radius is
// capped at half the shorter side, so a box 20 high asked for radius 15 gets 10 and becomes a
// pill. The caller fills or strokes the path.
void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
    radius = std::min({radius, width / 2, height / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A triangle pointing up (or down) centred on (x, y).
void triangle(cairo_t* cr, double x, double y, double half, bool up) {
    // The triangle is 2 * half wide and half high. With up set, the base lies half/2 below y and
    // the apex half/2 above it. The shape is filled with whatever colour the caller set
    // beforehand.
    const double tip = up ? -half / 2 : half / 2;
    cairo_move_to(cr, x - half, y - tip);
    cairo_line_to(cr, x + half, y - tip);
    cairo_line_to(cr, x, y + tip);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// What one painting call shares.
class Canvas {
  public:
    // Only the font is owned. The cairo and pango contexts are borrowed and must outlive the
    // Canvas.
    Canvas(cairo_t* cr, PangoContext* context, int points, double scale)
        : cr_(cr), context_(context), font_(dialogFont(points)), scale_(scale) {}

    cairo_t* cr() const { return cr_; }
    // Rounds so that outlines, padding and boxes land on whole pixels.
    double scaled(double measure) const { return std::round(measure * scale_); }

    // An underline range adds a single-underline attribute over those bytes. The list is released
    // here because the layout keeps its own reference.
    LayoutPointer layout(const std::string& text, int underlineStart = -1,
                         int underlineEnd = -1) const {
        LayoutPointer layout(pango_layout_new(context_));
        pango_layout_set_font_description(layout.get(), font_.get());
        pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
        if (underlineStart >= 0) {
            PangoAttrList* attributes = pango_attr_list_new();
            PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            underline->start_index = static_cast<guint>(underlineStart);
            underline->end_index = static_cast<guint>(underlineEnd);
            pango_attr_list_insert(attributes, underline);
            pango_layout_set_attributes(layout.get(), attributes);
            pango_attr_list_unref(attributes);
        }
        // Every layout built adds its count, including ones that are only measured. missing_ is
        // mutable because the painters receive a const Canvas.
        missing_ += static_cast<uint32_t>(pango_layout_get_unknown_glyphs_count(layout.get()));
        return layout;
    }
    uint32_t missing() const { return missing_; }
    // A null text is painted as empty. The '&' marks are stripped, and the marked character is
    // underlined.
    LayoutPointer label(const char* text) const {
        const Label parsed = parseLabel(text != nullptr ? text : "");
        return layout(parsed.text, parsed.underlineStart, parsed.underlineEnd);
    }
    static void size(PangoLayout* layout, int& width, int& height) {
        pango_layout_get_pixel_size(layout, &width, &height);
    }
    // The move sets the layout's top-left corner, because pango_cairo_show_layout draws from the
    // current point.
    void show(PangoLayout* layout, double x, double y, const Colour& colour) const {
        setColour(cr_, colour);
        cairo_move_to(cr_, x, y);
        pango_cairo_show_layout(cr_, layout);
    }

  private:
    cairo_t* cr_;
    PangoContext* context_;
    FontPointer font_;
    double scale_;
    mutable uint32_t missing_ = 0;
};

bool has(const TavrinControlLook& look, uint32_t flag) {
    return (look.state & flag) != 0;
}

const Colour& textColour(const TavrinControlLook& look) {
    return has(look, TAVRIN_LOOK_DISABLED) ? kTheme.textDisabled : kTheme.text;
}

// The path is inset by half the line width. Cairo strokes centred on the path, so this keeps the
// whole ring inside the given box.
void focusRing(const Canvas& canvas, double x, double y, double width, double height,
               const Colour& colour = kTheme.accent) {
    cairo_t* cr = canvas.cr();
    const double line = canvas.scaled(kTheme.focusWidth);
    roundedRectangle(cr, x + line / 2, y + line / 2, width - line, height - line,
                     canvas.scaled(kTheme.radius));
    setColour(cr, colour);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

// A field: a rounded box with an outline, white when it takes input.
void field(const Canvas& canvas, const TavrinControlLook& look, bool enabledLook) {
    cairo_t* cr = canvas.cr();
    const double line = canvas.scaled(kTheme.outlineWidth);
    roundedRectangle(cr, look.x + line / 2, look.y + line / 2, look.width - line,
                     look.height - line, canvas.scaled(kTheme.radius));
    setColour(cr, enabledLook ? kTheme.field : kTheme.fieldDisabled);
    // The fill keeps the path so the outline can be stroked along the same shape.
    cairo_fill_preserve(cr);
    setColour(cr, has(look, TAVRIN_LOOK_DISABLED) ? kTheme.outlineDisabled : kTheme.outline);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    if (has(look, TAVRIN_LOOK_FOCUSED)) {
        focusRing(canvas, look.x, look.y, look.width, look.height);
    }
}

void paintBackground(const Canvas& canvas, const TavrinControlLook& look) {
    setColour(canvas.cr(), kTheme.background);
    cairo_rectangle(canvas.cr(), look.x, look.y, look.width, look.height);
    cairo_fill(canvas.cr());
}

void paintPushButton(const Canvas& canvas, const TavrinControlLook& look) {
    cairo_t* cr = canvas.cr();
    const bool disabled = has(look, TAVRIN_LOOK_DISABLED);
    // The default button takes the accent face only while enabled. A disabled button always falls
    // back to the disabled face.
    const bool primary = has(look, TAVRIN_LOOK_DEFAULT) && !disabled;
    const bool pressed = has(look, TAVRIN_LOOK_PRESSED);
    Colour face = primary ? (pressed ? kTheme.accentPressed : kTheme.accent)
                          : (pressed ? kTheme.buttonPressed : kTheme.button);
    if (disabled) {
        face = kTheme.fieldDisabled;
    }
    roundedRectangle(cr, look.x, look.y, look.width, look.height, canvas.scaled(kTheme.radius));
    setColour(cr, face);
    cairo_fill_preserve(cr);
    setColour(
        cr, primary ? kTheme.accentPressed : (disabled ? kTheme.outlineDisabled : kTheme.outline));
    cairo_set_line_width(cr, canvas.scaled(kTheme.outlineWidth));
    cairo_stroke(cr);
    if (has(look, TAVRIN_LOOK_FOCUSED)) {
        // The ring sits one focus width inside the button's edge. On an accent face it uses
        // onAccent so it stays visible.
        const double inset = canvas.scaled(kTheme.focusWidth);
        focusRing(canvas, look.x + inset, look.y + inset, look.width - 2 * inset,
                  look.height - 2 * inset, primary ? kTheme.onAccent : kTheme.accent);
    }
    const auto layout = canvas.label(look.text);
    int width = 0;
    int height = 0;
    Canvas::size(layout.get(), width, height);
    canvas.show(layout.get(), look.x + (look.width - width) / 2,
                look.y + (look.height - height) / 2, primary ? kTheme.onAccent : textColour(look));
}

// Check boxes and radio buttons: the box at the left, the text after it.
void paintChoice(const Canvas& canvas, const TavrinControlLook& look, bool radio) {
    cairo_t* cr = canvas.cr();
    const bool disabled = has(look, TAVRIN_LOOK_DISABLED);
    const bool checked = has(look, TAVRIN_LOOK_CHECKED);
    // The box uses the theme size, shrunk to the control's height or width when either is smaller.
    const double box =
        std::min<double>({canvas.scaled(kTheme.boxSize), double(look.height), double(look.width)});
    const double left = look.x;
    // Flooring keeps the box's top on a whole pixel while centring it vertically.
    const double top = look.y + std::floor((look.height - box) / 2);
    const double line = canvas.scaled(kTheme.outlineWidth);
    const Colour& fill = checked ? (disabled ? kTheme.outlineDisabled : kTheme.accent)
                                 : (disabled ? kTheme.fieldDisabled : kTheme.field);
    if (radio) {
        // The radius is reduced by half the line width so the stroke stays inside the box.
        cairo_arc(cr, left + box / 2, top + box / 2, box / 2 - line / 2, 0, 2 * M_PI);
    } else {
        roundedRectangle(cr, left + line / 2, top + line / 2, box - line, box - line,
                         canvas.scaled(kTheme.radius) * 0.7);
    }
    setColour(cr, fill);
    cairo_fill_preserve(cr);
    setColour(cr, checked && !disabled ? kTheme.accentPressed
                                       : (disabled ? kTheme.outlineDisabled : kTheme.outline));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    if (checked) {
        setColour(cr, kTheme.onAccent);
        if (radio) {
            cairo_arc(cr, left + box / 2, top + box / 2, box / 5, 0, 2 * M_PI);
            cairo_fill(cr);
        } else {
            // The tick's stroke grows with the box but is never thinner than 1.5; a 14-pixel box
            // gives 2.
            cairo_set_line_width(cr, std::max(1.5, box / 7));
            cairo_move_to(cr, left + box * 0.22, top + box * 0.52);
            cairo_line_to(cr, left + box * 0.42, top + box * 0.72);
            cairo_line_to(cr, left + box * 0.78, top + box * 0.3);
            cairo_stroke(cr);
        }
    }
    if (has(look, TAVRIN_LOOK_FOCUSED)) {
        const double ring = canvas.scaled(kTheme.focusWidth);
        setColour(cr, kTheme.accent);
        cairo_set_line_width(cr, ring);
        if (radio) {
            // The focus ring lies outside the box, half a ring width beyond its edge.
            cairo_arc(cr, left + box / 2, top + box / 2, box / 2 + ring / 2, 0, 2 * M_PI);
        } else {
            roundedRectangle(cr, left - ring / 2, top - ring / 2, box + ring, box + ring,
                             canvas.scaled(kTheme.radius));
        }
        cairo_stroke(cr);
    }
    // With no label, painting stops after the box.
    if (look.text == nullptr || look.text[0] == '\0') {
        return;
    }
    const auto layout = canvas.label(look.text);
    int width = 0;
    int height = 0;
    Canvas::size(layout.get(), width, height);
    canvas.show(layout.get(), left + box + canvas.scaled(kTheme.textGap),
                look.y + (look.height - height) / 2, textColour(look));
}

void paintGroupBox(const Canvas& canvas, const TavrinControlLook& look) {
    cairo_t* cr = canvas.cr();
    const auto layout = canvas.label(look.text);
    int width = 0;
    int height = 0;
    Canvas::size(layout.get(), width, height);
    const double line = canvas.scaled(kTheme.outlineWidth);
    // The frame starts at the text's vertical middle so the label sits on the line: 16-pixel-high
    // text puts the top edge 8 pixels below look.y.
    const double top = look.y + std::floor(height / 2.0);
    roundedRectangle(cr, look.x + line / 2, top + line / 2, look.width - line,
                     look.y + look.height - top - line, canvas.scaled(kTheme.radius));
    setColour(cr, kTheme.groupLine);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // The label covers the line by first painting a background rectangle, widened by half the text
    // gap on each side. An empty label has width 0, so the line stays unbroken.
    if (width > 0) {
        const double textLeft = look.x + canvas.scaled(kTheme.tabPadding);
        const double gap = canvas.scaled(kTheme.textGap) / 2;
        setColour(cr, kTheme.background);
        cairo_rectangle(cr, textLeft - gap, look.y, width + 2 * gap, height);
        cairo_fill(cr);
        canvas.show(layout.get(), textLeft, look.y, textColour(look));
    }
}

// Drawn from the control's top-left corner. The layout has no width set, so nothing here aligns
// the text.
void paintStatic(const Canvas& canvas, const TavrinControlLook& look) {
    const auto layout = canvas.label(look.text);
    canvas.show(layout.get(), look.x, look.y, textColour(look));
}

// Where each byte offset of an edit's text is painted, from left, into
// edges (one more than the text's bytes): the library's clicks put the
// caret at the nearest.
void reportBoundaries(PangoLayout* layout, const std::string& text, double left, int32_t* edges) {
    // Pango gives positions only at character starts. Continuation bytes (10xxxxxx) keep the x of
    // their character's lead byte, so for "é" (two bytes) edges[0] and edges[1] match and edges[2]
    // is the character's end. The edges are relative to look.x.
    int32_t x = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        const bool insideCharacter =
            at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
        if (!insideCharacter) {
            PangoRectangle place{};
            pango_layout_index_to_pos(layout, static_cast<int>(at), &place);
            x = static_cast<int32_t>(std::lround(left + place.x / double(PANGO_SCALE)));
        }
        edges[at] = x;
    }
}

void paintEdit(const Canvas& canvas, const TavrinControlLook& look) {
    cairo_t* cr = canvas.cr();
    const bool disabled = has(look, TAVRIN_LOOK_DISABLED);
    field(canvas, look, !disabled && !has(look, TAVRIN_LOOK_READ_ONLY));
    const std::string text = look.text != nullptr ? look.text : "";
    const auto layout = canvas.layout(text);
    int width = 0;
    int height = 0;
    Canvas::size(layout.get(), width, height);
    const double padding = canvas.scaled(kTheme.fieldPadding);
    const double inner = look.width - 2 * padding;
    // Caret and anchor are byte offsets, clamped into the text so out-of-range values stay usable.
    const int caret = std::clamp<int>(look.position, 0, static_cast<int>(text.size()));
    const int anchor = std::clamp<int>(look.selectionStart, 0, static_cast<int>(text.size()));
    PangoRectangle caretPlace{};
    pango_layout_index_to_pos(layout.get(), caret, &caretPlace);
    const double caretX = caretPlace.x / double(PANGO_SCALE);
    // Scrolled so that the caret stays in sight.
    const double shift = std::max(0.0, caretX - inner + 1);
    const double textX = look.x + padding - shift;
    const double textY = look.y + std::floor((look.height - height) / 2.0);
    // Boundaries are reported after scrolling so they match what is painted.
    if (look.itemEdges != nullptr) {
        reportBoundaries(layout.get(), text, textX - look.x, look.itemEdges);
    }
    cairo_save(cr);
    // Text is clipped to the field minus half the padding on each side, so scrolled text cannot
    // cover the outline.
    cairo_rectangle(cr, look.x + padding / 2, look.y, look.width - padding, look.height);
    cairo_clip(cr);
    const bool focused = has(look, TAVRIN_LOOK_FOCUSED);
    // The selection is drawn only when focused and non-empty. It goes in before the text so the
    // text stays on top.
    if (focused && anchor != caret) {
        PangoRectangle anchorPlace{};
        pango_layout_index_to_pos(layout.get(), anchor, &anchorPlace);
        const double from = std::min(anchorPlace.x, caretPlace.x) / double(PANGO_SCALE);
        const double to = std::max(anchorPlace.x, caretPlace.x) / double(PANGO_SCALE);
        setColour(cr, kTheme.selection);
        cairo_rectangle(cr, textX + from, textY, to - from, height);
        cairo_fill(cr);
    }
    canvas.show(layout.get(), textX, textY, textColour(look));
    // The caret is a one-pixel bar, shown only with no selection and when the field can be edited.
    if (focused && anchor == caret && !has(look, TAVRIN_LOOK_READ_ONLY)) {
        setColour(cr, kTheme.text);
        cairo_rectangle(cr, std::round(textX + caretX), textY, 1, height);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void paintTrackbar(const Canvas& canvas, const TavrinControlLook& look) {
    cairo_t* cr = canvas.cr();
    const bool disabled = has(look, TAVRIN_LOOK_DISABLED);
    const int inset = TAVRIN_TRACKBAR_INSET(look.height);
    const double left = look.x + inset;
    const double right = look.x + look.width - inset;
    const double middle = look.y + look.height / 2.0;
    // When maximum is not above minimum, span is 0 and every value maps to the left end.
    // Otherwise, with minimum 0, maximum 10 and the channel from 10 to 110, the value 5 lands at
    // 60.
    const double span = look.maximum > look.minimum ? double(look.maximum) - look.minimum : 0;
    const auto placeOf = [&](double value) {
        return span > 0 ? left + (value - look.minimum) * (right - left) / span : left;
    };
    const double thumbX =
        std::round(placeOf(std::clamp<double>(look.position, look.minimum, look.maximum)));
    const double channel = canvas.scaled(kTheme.channelHeight);
    roundedRectangle(cr, left, middle - channel / 2, right - left, channel, channel / 2);
    setColour(cr, kTheme.channel);
    cairo_fill(cr);
    // The part of the channel left of the thumb is filled in the accent, or the disabled outline
    // colour.
    roundedRectangle(cr, left, middle - channel / 2, thumbX - left, channel, channel / 2);
    setColour(cr, disabled ? kTheme.outlineDisabled : kTheme.accent);
    cairo_fill(cr);
    if (!has(look, TAVRIN_LOOK_NO_TICKS) && look.tickFrequency > 0 && span > 0) {
        setColour(cr, disabled ? kTheme.outlineDisabled : kTheme.outline);
        const double tick = canvas.scaled(kTheme.tickLength);
        // Ticks go at each step from the minimum. The extra tick at the right end shows the
        // maximum even when the steps do not land on it.
        for (double value = look.minimum; value <= look.maximum; value += look.tickFrequency) {
            cairo_rectangle(cr, std::round(placeOf(value)), look.y + look.height - tick, 1, tick);
        }
        cairo_rectangle(cr, std::round(right), look.y + look.height - tick, 1, tick);
        cairo_fill(cr);
    }
    const double thumb = canvas.scaled(kTheme.thumbWidth);
    roundedRectangle(cr, thumbX - thumb / 2, look.y + 1, thumb, look.height - 2,
                     canvas.scaled(kTheme.radius));
    setColour(cr, disabled ? kTheme.fieldDisabled : kTheme.field);
    cairo_fill_preserve(cr);
    setColour(cr, disabled
                      ? kTheme.outlineDisabled
                      : (has(look, TAVRIN_LOOK_PRESSED) ? kTheme.accentPressed : kTheme.accent));
    // The thumb outline is thickened to the focus width when the control has focus.
    cairo_set_line_width(cr, canvas.scaled(has(look, TAVRIN_LOOK_FOCUSED) ? kTheme.focusWidth
                                                                          : kTheme.outlineWidth));
    cairo_stroke(cr);
}

void paintUpDown(const Canvas& canvas, const TavrinControlLook& look) {
    cairo_t* cr = canvas.cr();
    const bool disabled = has(look, TAVRIN_LOOK_DISABLED);
    const double half = look.height / 2.0;
    // Draws the up half, then the down half, each with its own pressed state. The half-pixel inset
    // puts the 1-pixel outline on the pixel grid.
    for (int part = 0; part < 2; ++part) {
        const bool up = part == 0;
        const bool pressed = has(look, up ? TAVRIN_LOOK_UP_PRESSED : TAVRIN_LOOK_DOWN_PRESSED);
        const double top = look.y + part * half;
        cairo_rectangle(cr, look.x + 0.5, top + 0.5, look.width - 1, half - 1);
        setColour(
            cr, disabled ? kTheme.fieldDisabled : (pressed ? kTheme.buttonPressed : kTheme.button));
        cairo_fill_preserve(cr);
        setColour(cr, disabled ? kTheme.outlineDisabled : kTheme.outline);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        setColour(cr, textColour(look));
        // The arrow size is capped so the arrow fits inside the half's width.
        triangle(cr, look.x + look.width / 2.0, top + half / 2,
                 std::min(canvas.scaled(kTheme.arrowSize), look.width / 2.0 - 1.5), up);
    }
}

void paintDropDown(const Canvas& canvas, const TavrinControlLook& look) {
    cairo_t* cr = canvas.cr();
    const bool disabled = has(look, TAVRIN_LOOK_DISABLED);
    field(canvas, look, !disabled);
    const double padding = canvas.scaled(kTheme.fieldPadding);
    // The arrow sits in a square as wide as the control is high, at the right.
    const double arrowArea = look.height;
    // The selected item is shown only when position indexes an existing item. Its text is clipped
    // so it stops short of the arrow square.
    if (look.position >= 0 && static_cast<uint32_t>(look.position) < look.itemCount) {
        const auto layout = canvas.layout(look.items[look.position]);
        int width = 0;
        int height = 0;
        Canvas::size(layout.get(), width, height);
        cairo_save(cr);
        cairo_rectangle(cr, look.x, look.y, look.width - arrowArea, look.height);
        cairo_clip(cr);
        canvas.show(layout.get(), look.x + padding, look.y + (look.height - height) / 2,
                    textColour(look));
        cairo_restore(cr);
    }
    setColour(cr, textColour(look));
    triangle(cr, look.x + look.width - arrowArea / 2, look.y + look.height / 2.0,
             canvas.scaled(kTheme.arrowSize), false);
}

void paintTabs(const Canvas& canvas, const TavrinControlLook& look) {
    cairo_t* cr = canvas.cr();
    const double padding = canvas.scaled(kTheme.tabPadding);
    const double line = canvas.scaled(kTheme.outlineWidth);
    std::vector<LayoutPointer> layouts;
    int textHeight = 0;
    // The first pass builds every layout and finds the tallest text. That height plus padding
    // above and below gives the header height.
    for (uint32_t i = 0; i < look.itemCount; ++i) {
        layouts.push_back(canvas.layout(look.items[i] != nullptr ? look.items[i] : ""));
        int width = 0;
        int height = 0;
        Canvas::size(layouts.back().get(), width, height);
        textHeight = std::max(textHeight, height);
    }
    const double headerHeight = textHeight + canvas.scaled(kTheme.fieldPadding) * 2;
    const double bodyTop = look.y + headerHeight;
    cairo_rectangle(cr, look.x + line / 2, bodyTop + line / 2, look.width - line,
                    look.y + look.height - bodyTop - line);
    setColour(cr, kTheme.background);
    cairo_fill_preserve(cr);
    setColour(cr, kTheme.outline);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    double left = look.x;
    for (uint32_t i = 0; i < look.itemCount; ++i) {
        int width = 0;
        int height = 0;
        Canvas::size(layouts[i].get(), width, height);
        const double tabWidth = width + 2 * padding;
        const bool selected = static_cast<int32_t>(i) == look.position;
        // Unselected tabs start two lines lower, so the selected tab stands taller than the rest.
        const double top = selected ? look.y : look.y + line * 2;
        cairo_rectangle(cr, left + line / 2, top + line / 2, tabWidth - line,
                        bodyTop - top + (selected ? line : 0));
        setColour(cr, selected ? kTheme.background : kTheme.tabInactive);
        cairo_fill_preserve(cr);
        setColour(cr, kTheme.outline);
        cairo_stroke(cr);
        // The selected tab is painted over the body's top outline, opening it into the body, and
        // gets an accent strip along its top.
        if (selected) {
            setColour(cr, kTheme.background);
            cairo_rectangle(cr, left + line, bodyTop - line, tabWidth - 2 * line, line * 3);
            cairo_fill(cr);
            setColour(cr, kTheme.accent);
            cairo_rectangle(cr, left + line, look.y + line, tabWidth - 2 * line, line * 2);
            cairo_fill(cr);
        }
        canvas.show(layouts[i].get(), left + padding, top + (bodyTop - top - height) / 2,
                    textColour(look));
        left += tabWidth;
        // itemEdges[i] receives tab i's right edge, relative to look.x.
        if (look.itemEdges != nullptr) {
            look.itemEdges[i] = static_cast<int32_t>(std::lround(left - look.x));
        }
    }
    if (look.itemEdges != nullptr) {
        // The extra last entry holds the header height, so itemEdges needs itemCount + 1 entries.
        look.itemEdges[look.itemCount] = static_cast<int32_t>(std::lround(headerHeight));
    }
}

void paintList(const Canvas& canvas, const TavrinControlLook& look) {
    cairo_t* cr = canvas.cr();
    cairo_rectangle(cr, look.x + 0.5, look.y + 0.5, look.width - 1, look.height - 1);
    setColour(cr, kTheme.field);
    cairo_fill_preserve(cr);
    setColour(cr, kTheme.outline);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (look.itemCount == 0) {
        return;
    }
    const double padding = canvas.scaled(kTheme.fieldPadding);
    // Rows share the inner height evenly, and integer division leaves any remainder unused at the
    // bottom: 102 pixels and 4 items give rows of 25.
    const int lineHeight = (look.height - 2) / static_cast<int>(look.itemCount);
    for (uint32_t i = 0; i < look.itemCount; ++i) {
        const auto layout = canvas.layout(look.items[i] != nullptr ? look.items[i] : "");
        int width = 0;
        int height = 0;
        Canvas::size(layout.get(), width, height);
        const double top = look.y + 1 + static_cast<double>(i) * lineHeight;
        const bool selected = static_cast<int32_t>(i) == look.position;
        if (selected) {
            setColour(cr, kTheme.accent);
            cairo_rectangle(cr, look.x + 1, top, look.width - 2, lineHeight);
            cairo_fill(cr);
        }
        // Item text uses kTheme.text, or onAccent on the selected row; the disabled state does not
        // change it.
        canvas.show(layout.get(), look.x + padding, top + (lineHeight - height) / 2,
                    selected ? kTheme.onAccent : kTheme.text);
    }
}

void paintOne(const Canvas& canvas, const TavrinControlLook& look) {
    // A kind that matches no case paints nothing.
    switch (look.kind) {
        case TAVRIN_CONTROL_DIALOG:
            paintBackground(canvas, look);
            return;
        case TAVRIN_CONTROL_PUSH_BUTTON:
            paintPushButton(canvas, look);
            return;
        case TAVRIN_CONTROL_CHECK_BOX:
            paintChoice(canvas, look, false);
            return;
        case TAVRIN_CONTROL_RADIO_BUTTON:
            paintChoice(canvas, look, true);
            return;
        case TAVRIN_CONTROL_GROUP_BOX:
            paintGroupBox(canvas, look);
            return;
        case TAVRIN_CONTROL_STATIC_TEXT:
            paintStatic(canvas, look);
            return;
        case TAVRIN_CONTROL_EDIT:
            paintEdit(canvas, look);
            return;
        case TAVRIN_CONTROL_TRACKBAR:
            paintTrackbar(canvas, look);
            return;
        case TAVRIN_CONTROL_UP_DOWN:
            paintUpDown(canvas, look);
            return;
        case TAVRIN_CONTROL_DROP_DOWN:
            paintDropDown(canvas, look);
            return;
        case TAVRIN_CONTROL_TAB_CONTROL:
            paintTabs(canvas, look);
            return;
        case TAVRIN_CONTROL_LIST:
            paintList(canvas, look);
            return;
        default:
            return;
    }
}

// The resolution turns point sizes into pixels at the painter's dpi. A null language falls back to
// "en".
ContextPointer textContext(PangoFontMap* fontMap, double resolution, const char* language) {
    ContextPointer context(pango_font_map_create_context(fontMap));
    pango_cairo_context_set_resolution(context.get(), resolution);
    pango_context_set_language(context.get(),
                               pango_language_from_string(language != nullptr ? language : "en"));
    return context;
}

}  // namespace

// One font map serves every call and is released in the destructor. Contexts are built anew on
// each call.
ControlPainter::ControlPainter(double resolution)
    : resolution_(resolution), fontMap_(pango_cairo_font_map_new()) {}

ControlPainter::~ControlPainter() {
    g_object_unref(fontMap_);
}

bool ControlPainter::fontUnits(int points, int32_t& averageWidth, int32_t& lineHeight) {
    std::lock_guard lock(mutex_);
    // Measured with the English language so the result does not depend on a caller's language.
    const ContextPointer context = textContext(fontMap_, resolution_, "en");
    const FontPointer font = dialogFont(points);
    const MetricsPointer metrics(
        pango_context_get_metrics(context.get(), font.get(), pango_language_from_string("en")));
    if (!metrics) {
        return false;
    }
    // The average width of the Latin letters, rounded up: the measure the
    // dialog templates' texts were laid out with.
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const LayoutPointer layout(pango_layout_new(context.get()));
    pango_layout_set_font_description(layout.get(), font.get());
    pango_layout_set_text(layout.get(), kLetters, -1);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout.get(), &width, &height);
    // The 52 letters' width divided by 26 is twice the average. Adding 1 before halving rounds a
    // half up: 390 pixels gives 15, then 8.
    averageWidth = (width / 26 + 1) / 2;
    // Line height is ascent plus descent, converted from pango units and rounded to whole pixels.
    lineHeight = static_cast<int32_t>(std::lround((pango_font_metrics_get_ascent(metrics.get()) +
                                                   pango_font_metrics_get_descent(metrics.get())) /
                                                  double(PANGO_SCALE)));
    // Reports failure when either measure rounds to zero.
    return averageWidth > 0 && lineHeight > 0;
}

uint32_t ControlPainter::paint(uint8_t* pixels, int32_t width, int32_t height, uint32_t stride,
                               const TavrinControlLook* looks, uint32_t count, const char* language,
                               int points) {
    // A null buffer, an empty size, or a stride below cairo's minimum for the width paints nothing
    // and returns 0.
    if (pixels == nullptr || width <= 0 || height <= 0 ||
        static_cast<int>(stride) < cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width)) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    // The surfaces' B, G, R, x is cairo's RGB24 on a little-endian machine.
    const SurfacePointer surface(cairo_image_surface_create_for_data(
        pixels, CAIRO_FORMAT_RGB24, width, height, static_cast<int>(stride)));
    const CairoPointer cr(cairo_create(surface.get()));
    const ContextPointer context = textContext(fontMap_, resolution_, language);
    // Brings the pango context in line with this cairo target before any layout is built.
    pango_cairo_update_context(cr.get(), context.get());
    const Canvas canvas(cr.get(), context.get(), points, resolution_ / kThemeResolution);
    for (uint32_t i = 0; i < count; ++i) {
        const TavrinControlLook& look = looks[i];
        // Saving and restoring around each look keeps each clip to its own control. Looks are
        // painted in order, so later ones cover earlier ones.
        cairo_save(cr.get());
        cairo_rectangle(cr.get(), look.clipX, look.clipY, look.clipWidth, look.clipHeight);
        cairo_clip(cr.get());
        paintOne(canvas, look);
        cairo_restore(cr.get());
    }
    // Flushing ensures all drawing has reached the caller's buffer before the surface is
    // destroyed.
    cairo_surface_flush(surface.get());
    return canvas.missing();
}

}  // namespace tavrin::x11
