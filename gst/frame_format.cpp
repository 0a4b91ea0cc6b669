/*
 * Derives GStreamer caps from the camera's colour, gray and Bayer modes, and derives a frame's
 * byte layout back from negotiated caps. capsForMode picks video/x-bayer for unconverted 8-bit
 * mosaics and a video/x-raw format from kRawFormats for every other mode. offeredCaps lists the
 * camera's current mode first and the other colour modes after it, while templateCaps allows every
 * format at any size up to the sensor's. layoutForCaps turns fixed caps back into bits per pixel
 * and a size, from which FrameLayout computes the padded stride and the frame size.
 */
#include "frame_format.h"

#include <array>
#include <cstring>

namespace tavrin::gstreamer {

namespace {

// These are the largest frame that templateCaps allows; the caps of an open camera use its own
// width and height instead.
constexpr int32_t kSensorWidth = 656;
constexpr int32_t kSensorHeight = 494;

// Bayer mode m reads, from row 0 and column 0 of the frame:
//   0  G B      1  R G      2  B G      3  G R
//      R G         G B         G R         B G
constexpr std::array<const char*, 4> kBayerFormats = {"gbrg", "rggb", "bggr", "grbg"};

// Colour modes in the order they are offered after the camera's own.
constexpr std::array<int32_t, 5> kPreferredModes = {24, 32, 8, 16, 64};

struct RawFormat {
    int32_t bitsPerPixel;
    const char* name;
};

constexpr std::array<RawFormat, 5> kRawFormats = {{
    {8, "GRAY8"},
    {16, "GRAY16_LE"},
    {24, "BGR"},
    {32, "BGRx"},
    {64, "BGRA64_LE"},
}};

// Returns nullptr for a colour mode without a raw format, and capsForMode passes that on.
const char* rawFormatName(int32_t bitsPerPixel) {
    for (const RawFormat& format : kRawFormats) {
        if (format.bitsPerPixel == bitsPerPixel) {
            return format.name;
        }
    }
    return nullptr;
}

// Returns 0 for an unknown name, which leaves layoutForCaps without a usable format.
int32_t bitsForRawFormat(const char* name) {
    for (const RawFormat& format : kRawFormats) {
        if (std::strcmp(format.name, name) == 0) {
            return format.bitsPerPixel;
        }
    }
    return 0;
}

bool isBayerFormat(const char* name) {
    for (const char* pattern : kBayerFormats) {
        if (std::strcmp(pattern, name) == 0) {
            return true;
        }
    }
    return false;
}

GstCaps* sizedCaps(const char* mediaType, const char* format, const CameraFormat& camera) {
    return gst_caps_new_simple(mediaType, "format", G_TYPE_STRING, format, "width", G_TYPE_INT,
                               camera.width, "height", G_TYPE_INT, camera.height, "framerate",
                               GST_TYPE_FRACTION, kFrameRateNumerator, kFrameRateDenominator,
                               "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
}

}  // namespace

GstClockTime framePeriod() {
    return gst_util_uint64_scale_int(GST_SECOND, kFrameRateDenominator, kFrameRateNumerator);
}

// Pads each row to a multiple of 4 bytes: a width of 655 at 24 bits is 1965 bytes, rounded up to
// 1968, while 656 at 24 bits is already 1968 and stays.
size_t FrameLayout::stride() const {
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) / 8;
    return (rowBytes + 3) & ~size_t{3};
}

// For example, a full 24-bit frame is 1968 × 494 = 972192 bytes.
size_t FrameLayout::size() const {
    return stride() * static_cast<size_t>(height);
}

// A Bayer mode outside 0 to 3 falls back to rggb, which is also bayer-mode's default of 1.
const char* bayerFormatName(int32_t bayerMode) {
    return bayerMode >= 0 && bayerMode < 4 ? kBayerFormats[static_cast<size_t>(bayerMode)]
                                           : kBayerFormats[1];
}

// Only 8 bits with gray mode 0 is a mosaic. Gray modes 1 and 2 at 8 bits give GRAY8, and a colour
// mode with no raw format gives nullptr.
GstCaps* capsForMode(const CameraFormat& format) {
    if (format.bitsPerPixel == 8 && format.grayMode == 0) {
        return sizedCaps("video/x-bayer", bayerFormatName(format.bayerMode), format);
    }
    const char* name = rawFormatName(format.bitsPerPixel);
    return name != nullptr ? sizedCaps("video/x-raw", name, format) : nullptr;
}

// With the camera at 8 bits, gray mode 0 and Bayer mode 1, the list is bayer rggb, then BGR, BGRx,
// GRAY16_LE and BGRA64_LE; 8 is skipped because it is already offered. Every mode in
// kPreferredModes has a raw format, so capsForMode never returns nullptr for them.
GstCaps* offeredCaps(const CameraFormat& format) {
    GstCaps* offered = gst_caps_new_empty();
    if (GstCaps* own = capsForMode(format)) {
        gst_caps_append(offered, own);
    }
    for (const int32_t bits : kPreferredModes) {
        if (bits == format.bitsPerPixel) {
            continue;
        }
        CameraFormat other = format;
        other.bitsPerPixel = bits;
        gst_caps_append(offered, capsForMode(other));
    }
    return offered;
}

GstCaps* templateCaps() {
    GstCaps* caps = gst_caps_new_empty();
    for (const char* mediaType : {"video/x-raw", "video/x-bayer"}) {
        const bool bayer = std::strcmp(mediaType, "video/x-bayer") == 0;
        GValue formats = G_VALUE_INIT;
        gst_value_list_init(&formats, 0);
        auto addFormat = [&formats](const char* name) {
            GValue value = G_VALUE_INIT;
            g_value_init(&value, G_TYPE_STRING);
            g_value_set_static_string(&value, name);
            gst_value_list_append_and_take_value(&formats, &value);
        };
        if (bayer) {
            for (const char* pattern : kBayerFormats) {
                addFormat(pattern);
            }
        } else {
            for (const RawFormat& format : kRawFormats) {
                addFormat(format.name);
            }
        }
        GstStructure* structure = gst_structure_new(
            mediaType, "width", GST_TYPE_INT_RANGE, 1, kSensorWidth, "height", GST_TYPE_INT_RANGE,
            1, kSensorHeight, "framerate", GST_TYPE_FRACTION, kFrameRateNumerator,
            kFrameRateDenominator, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
        // The structure takes ownership of the list, so formats is not unset here.
        gst_structure_take_value(structure, "format", &formats);
        gst_caps_append_structure(caps, structure);
    }
    return caps;
}

FrameLayout layoutForCaps(const GstCaps* caps) {
    FrameLayout layout;
    // Caps that are missing or not fixed return the default layout untouched.
    if (caps == nullptr || !gst_caps_is_fixed(caps)) {
        return layout;
    }
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    const char* format = gst_structure_get_string(structure, "format");
    int width = 0;
    int height = 0;
    if (format == nullptr || !gst_structure_get_int(structure, "width", &width) ||
        !gst_structure_get_int(structure, "height", &height) || width <= 0 || height <= 0) {
        return layout;
    }
    // A raw name under video/x-bayer or an unknown name under video/x-raw sets bitsPerPixel to 0;
    // any other media type leaves it as the default layout has it.
    if (gst_structure_has_name(structure, "video/x-bayer")) {
        layout.bitsPerPixel = isBayerFormat(format) ? 8 : 0;
    } else if (gst_structure_has_name(structure, "video/x-raw")) {
        layout.bitsPerPixel = bitsForRawFormat(format);
    }
    // Width and height are copied only for a known format, so a rejected format takes no size from
    // these caps.
    if (layout.bitsPerPixel != 0) {
        layout.width = width;
        layout.height = height;
    }
    return layout;
}

}  // namespace tavrin::gstreamer
