// Paints the library's dialog controls with cairo and pango into window
// pixels, in the look of control_theme.h, and measures the dialog font.
// One painter per presenter session; any thread may use it, one at a time.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/windows/presenter_interface.h"

typedef struct _PangoFontMap PangoFontMap;

namespace tavrin::x11 {

class ControlPainter {
  public:
    // Texts are made for resolution dots per inch.
    explicit ControlPainter(double resolution);
    ~ControlPainter();
    ControlPainter(const ControlPainter&) = delete;
    ControlPainter& operator=(const ControlPainter&) = delete;

    // The dialog font's average character width and line height, in pixels.
    bool fontUnits(int points, int32_t& averageWidth, int32_t& lineHeight);

    // Returns how many characters no font had a glyph for.
    uint32_t paint(uint8_t* pixels, int32_t width, int32_t height, uint32_t stride,
                   const TavrinControlLook* looks, uint32_t count, const char* language,
                   int points);

  private:
    std::mutex mutex_;
    const double resolution_;
    PangoFontMap* fontMap_;
};

}  // namespace tavrin::x11
