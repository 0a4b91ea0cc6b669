// How the camera's frames appear in caps. Each colour mode has one format:
//
//   bits  caps                                   what the SDK delivers
//   8     video/x-bayer, the mosaic's pattern    the sensor's mosaic (gray mode 0)
//   8     video/x-raw GRAY8                      gray (gray modes 1 and 2)
//   16    video/x-raw GRAY16_LE                  the mosaic, 10-bit values in 16-bit words
//   24    video/x-raw BGR
//   32    video/x-raw BGRx                       the fourth byte is 0
//   48    none: GStreamer 1.22 has no three-channel format of 16-bit words
//   64    video/x-raw BGRA64_LE                  10-bit values; the fourth word is 0
//
// Rows are padded to 4 bytes, which is both how the SDK copies a frame and
// how GStreamer lays out these formats by default.
#pragma once

#include <gst/gst.h>

#include <cstddef>
#include <cstdint>

namespace tavrin::gstreamer {

// The camera's nominal rate, 146.5 frames per second (a frame is 525 lines of
// 13 us). The camera always reads out the whole sensor, so every geometry
// has it.
inline constexpr int kFrameRateNumerator = 293;
inline constexpr int kFrameRateDenominator = 2;
GstClockTime framePeriod();

// The camera's state that the caps depend on.
struct CameraFormat {
    int32_t bitsPerPixel = 24;  // the colour mode
    int32_t grayMode = 0;       // 0 to 2
    int32_t bayerMode = 1;      // 0 to 3, as the mirroring left it
    int32_t width = 0;
    int32_t height = 0;
};

// A frame as negotiated: colour mode and size.
struct FrameLayout {
    int32_t bitsPerPixel = 0;  // 0: no layout
    int32_t width = 0;
    int32_t height = 0;

    size_t stride() const;
    size_t size() const;
    bool operator==(const FrameLayout&) const = default;
};

// The caps of one colour mode, or nullptr for a mode without a format.
GstCaps* capsForMode(const CameraFormat& format);

// Every colour mode that has a format, the camera's own first, then 24, 32,
// 8, 16 and 64 bits: downstream picks the first it accepts.
GstCaps* offeredCaps(const CameraFormat& format);

// All that the element can produce, for its pad template.
GstCaps* templateCaps();

// The layout that fixed caps describe; bitsPerPixel 0 when they name no
// format of this camera.
FrameLayout layoutForCaps(const GstCaps* caps);

// The pattern name bayer2rgb and video/x-bayer use for a Bayer mode.
const char* bayerFormatName(int32_t bayerMode);

}  // namespace tavrin::gstreamer
