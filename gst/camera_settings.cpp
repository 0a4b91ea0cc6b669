/*
 * Describes each camera setting once in a fixed table and builds on that table the GObject
 * properties, the SDK reads and writes, and the GValue conversions. A property id maps to a
 * setting by its offset from firstId, and WaitingSettings keys its stored values by a setting's
 * position in the same table. The table's order is therefore both the property order and the order
 * in which waiting values reach a camera that opens. writeSetting and readSetting pick the SDK
 * call by a setting's access kind, while settingFromValue and settingToValue pick the GValue
 * accessor by its type.
 */
#include "camera_settings.h"

#include <gst/gst.h>

#include <array>

namespace tavrin::gstreamer {

namespace {

// Registers the enum type of the bayer-mode property on the first call and returns that same GType
// afterwards; g_once_init_enter lets only one racing thread do the registration. The value array
// is static because the registered type keeps pointing at it, and it ends with the all-null entry
// that g_enum_register_static takes as its terminator. The numbers 0 to 3 must match the order of
// kBayerFormats in frame_format.cpp.
GType bayerModeType() {
    static GType type = 0;
    static const GEnumValue values[] = {
        {0, "rows G B / R G from the top left (gbrg)", "gbrg"},
        {1, "rows R G / G B from the top left (rggb)", "rggb"},
        {2, "rows B G / G R from the top left (bggr)", "bggr"},
        {3, "rows G R / B G from the top left (grbg)", "grbg"},
        {0, nullptr, nullptr},
    };
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstTavrinBayerMode", values));
    }
    return type;
}

// Registers the auto-iris enum once, in the same way as bayerModeType. writeSetting hands these
// numbers to Tavrin_SetAutoIris without any mapping, so the numbering is the one the SDK receives.
GType autoIrisType() {
    static GType type = 0;
    static const GEnumValue values[] = {
        {0, "Off", "off"},
        {1, "Drives the exposure", "exposure"},
        {2, "Drives the global gain", "gain"},
        {0, nullptr, nullptr},
    };
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstTavrinAutoIris", values));
    }
    return type;
}

// Registers the gray-mode enum once. capsForMode treats 0 as the only mode whose 8-bit frames are
// video/x-bayer; 1 and 2 give GRAY8.
GType grayModeType() {
    static GType type = 0;
    static const GEnumValue values[] = {
        {0, "The mosaic as the sensor gives it (8 bits: video/x-bayer)", "bayer"},
        {1, "Per-site gray gains and offsets on the mosaic (8 bits: GRAY8)", "bayer-convert"},
        {2, "Demosaiced, then luma (8 bits: GRAY8)", "grayscale"},
        {0, nullptr, nullptr},
    };
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstTavrinGrayMode", values));
    }
    return type;
}

using Type = CameraSetting::Type;
using Access = CameraSetting::Access;

// Ranges and defaults are those of the SDK (defaults: a camera's settings
// on their first use).
const std::array<CameraSetting, 27> kSettings = {{
    {"exposure", "Exposure",
     "Exposure in the sensor's lines, 2 to 524: the exposure lasts (525 - value) lines of 13 us, "
     "so a larger value is a shorter exposure (3: 6786 us, 524: 13 us). Reading it takes about "
     "120 ms",
     Type::Int, Access::FilterValue, TAVRIN_EXPOSURE_TIME, 2, 524, 3, nullptr, false},
    {"exposure-time", "Exposure time",
     "Exposure time in microseconds, 13 x (525 - exposure), 13 to 6799 (read-only)", Type::Int,
     Access::RealExposure, 0, 13, 6799, 6786, nullptr, false},
    {"global-gain", "Global gain",
     "Sensor gain in the sensor's gain register units, 0 to 1023 (100 is unity on the simulated "
     "camera)",
     Type::Int, Access::FilterValue, TAVRIN_GLOBAL_GAIN, 0, 1023, 100, nullptr, false},
    {"auto-iris", "Automatic iris",
     "Automatic iris: keeps the picture's brightness by driving the exposure or the global gain",
     Type::Enum, Access::AutoIris, 0, 0, 2, 0, autoIrisType, false},
    {"mirror-v", "Vertical mirror",
     "Turns the picture upside down (rows bottom first); also turns the Bayer mode's rows",
     Type::Boolean, Access::MirrorV, 0, 0, 1, 0, nullptr, true},
    {"mirror-h", "Horizontal mirror",
     "Mirrors the picture left to right; also turns the Bayer mode's columns", Type::Boolean,
     Access::MirrorH, 0, 0, 1, 0, nullptr, true},
    {"bayer-mode", "Bayer mode",
     "Colour pattern of the sensor's mosaic from the frame's top left sample; it decides the "
     "video/x-bayer format of 8-bit frames and how the others are demosaiced",
     Type::Enum, Access::FilterValue, TAVRIN_BAYER_MODE, 0, 3, 1, bayerModeType, true},
    {"bayer-gain-red", "Red gain",
     "White-balance gain of the red samples in percent, 0 to 800 (100 is unity); applied when "
     "demosaicing (24 bits and more)",
     Type::Int, Access::FilterValue, TAVRIN_BAYER_GAIN_RED, 0, 800, 100, nullptr, false},
    {"bayer-gain-green", "Green gain",
     "White-balance gain of the green samples in percent, 0 to 800 (100 is unity); kept and "
     "reported, the demosaic leaves green unscaled",
     Type::Int, Access::FilterValue, TAVRIN_BAYER_GAIN_GREEN, 0, 800, 100, nullptr, false},
    {"bayer-gain-blue", "Blue gain",
     "White-balance gain of the blue samples in percent, 0 to 800 (100 is unity); applied when "
     "demosaicing (24 bits and more)",
     Type::Int, Access::FilterValue, TAVRIN_BAYER_GAIN_BLUE, 0, 800, 100, nullptr, false},
    {"auto-white-balance", "Automatic white balance",
     "Sets the red and blue gains (percent) from the picture when demosaicing", Type::Boolean,
     Access::FilterValue, TAVRIN_BAYER_GAIN_AUTO, 0, 1, 0, nullptr, false},
    {"gamma", "Gamma",
     "Gamma in hundredths, 0 to 200: the exponent is value / 100 up to 100 (linear) and "
     "1 + (value - 100) / 10 above",
     Type::Int, Access::FilterValue, TAVRIN_GAMMA, 0, 200, 100, nullptr, false},
    {"contrast", "Contrast",
     "Contrast in sample levels, -127 to 127: a positive value c stretches the levels c to "
     "255 - c over the whole range, a negative one compresses the range towards the middle; "
     "0 leaves the picture as it is",
     Type::Int, Access::FilterValue, TAVRIN_CONTRAST, -127, 127, 0, nullptr, false},
    {"brightness", "Brightness",
     "Brightness in 1/255 steps of a factor, -255 to 255: values are multiplied by "
     "1 + 10 x value / 255 above 0 (255: x 11) and by 1 - |value| / 255 below (-255: black)",
     Type::Int, Access::FilterValue, TAVRIN_BRIGHTNESS, -255, 255, 0, nullptr, false},
    {"hue", "Hue",
     "Hue rotation in 1/255 of a turn of the colour circle, -360 to 360 (24 bits and more)",
     Type::Int, Access::FilterValue, TAVRIN_HUE, -360, 360, 0, nullptr, false},
    {"saturation", "Saturation",
     "Saturation in 1/256 steps, -255 to 255: colour differences are scaled by "
     "(256 + value) / 256, so -255 is nearly gray (24 bits and more)",
     Type::Int, Access::FilterValue, TAVRIN_SATURATION, -255, 255, 0, nullptr, false},
    {"sharpness", "Sharpness",
     "Unsharp-mask strength in tenths, 0 to 30 (10 is strength 1); 0 is off", Type::Int,
     Access::FilterValue, TAVRIN_SHARPNESS, 0, 30, 0, nullptr, false},
    {"gray-mode", "Gray mode", "What 8-bit frames hold: the mosaic (video/x-bayer) or gray (GRAY8)",
     Type::Enum, Access::FilterValue, TAVRIN_GRAY_MODE, 0, 2, 0, grayModeType, true},
    {"gray-gain-red", "Gray gain red",
     "Gray-mode gain (gray mode bayer-convert) of the red sites in 1/128 units, 0 to 255 (128 is "
     "unity)",
     Type::Int, Access::FilterValue, TAVRIN_GRAY_GAIN_R, 0, 255, 128, nullptr, false},
    {"gray-gain-green1", "Gray gain green 1",
     "Gray-mode gain of the first green site of each 2 x 2 block in 1/128 units, 0 to 255 "
     "(128 is unity)",
     Type::Int, Access::FilterValue, TAVRIN_GRAY_GAIN_G1, 0, 255, 128, nullptr, false},
    {"gray-gain-green2", "Gray gain green 2",
     "Gray-mode gain of the second green site of each 2 x 2 block in 1/128 units, 0 to 255 "
     "(128 is unity)",
     Type::Int, Access::FilterValue, TAVRIN_GRAY_GAIN_G2, 0, 255, 128, nullptr, false},
    {"gray-gain-blue", "Gray gain blue",
     "Gray-mode gain of the blue sites in 1/128 units, 0 to 255 (128 is unity)", Type::Int,
     Access::FilterValue, TAVRIN_GRAY_GAIN_B, 0, 255, 128, nullptr, false},
    {"gray-offset-red", "Gray offset red",
     "Gray-mode offset (gray mode bayer-convert) of the red sites in sample levels, -255 to 255",
     Type::Int, Access::FilterValue, TAVRIN_GRAY_OFFSET_R, -255, 255, 0, nullptr, false},
    {"gray-offset-green1", "Gray offset green 1",
     "Gray-mode offset of the first green site of each 2 x 2 block in sample levels, -255 to "
     "255",
     Type::Int, Access::FilterValue, TAVRIN_GRAY_OFFSET_G1, -255, 255, 0, nullptr, false},
    {"gray-offset-green2", "Gray offset green 2",
     "Gray-mode offset of the second green site of each 2 x 2 block in sample levels, -255 to "
     "255",
     Type::Int, Access::FilterValue, TAVRIN_GRAY_OFFSET_G2, -255, 255, 0, nullptr, false},
    {"gray-offset-blue", "Gray offset blue",
     "Gray-mode offset of the blue sites in sample levels, -255 to 255", Type::Int,
     Access::FilterValue, TAVRIN_GRAY_OFFSET_B, -255, 255, 0, nullptr, false},
    {"bayer-gain-rgb", "Packed white-balance gains",
     "The three white-balance gains in one value, red | green << 8 | blue << 16, each the low "
     "byte of its percent (0 to 255)",
     Type::Int, Access::FilterValue, TAVRIN_BAYER_GAIN_RGB, 0, 0xFFFFFF, 0x646464, nullptr, false},
}};

// Builds the property spec for one table row. Only the read-only exposure time lacks the writable
// flags. Every other setting also gets GST_PARAM_MUTABLE_PLAYING, so a change is accepted while
// the pipeline plays. An enum's default is the row's defaultValue taken as an enum number, e.g. 1
// for bayer-mode is rggb.
GParamSpec* paramSpecFor(const CameraSetting& setting) {
    const auto flags = static_cast<GParamFlags>(
        G_PARAM_READABLE | G_PARAM_STATIC_STRINGS |
        (setting.writable() ? G_PARAM_WRITABLE | GST_PARAM_MUTABLE_PLAYING : 0));
    switch (setting.type) {
        case Type::Boolean:
            return g_param_spec_boolean(setting.name, setting.nick, setting.blurb,
                                        setting.defaultValue != 0, flags);
        case Type::Enum:
            return g_param_spec_enum(setting.name, setting.nick, setting.blurb, setting.enumType(),
                                     setting.defaultValue, flags);
        case Type::Int:
            break;
    }
    return g_param_spec_int(setting.name, setting.nick, setting.blurb, setting.minimum,
                            setting.maximum, setting.defaultValue, flags);
}

// Calls set only when get reports a different value, because the || stops at the first true.
// Writing 1 to a mirror that is already at 1 therefore succeeds without touching the Bayer mode,
// which every set call also turns. A get result other than 0 or 1 never equals a boolean value, so
// it always leads to a set call.
bool writeMirror(TavrinCamera camera, int32_t (*get)(TavrinCamera),
                 int32_t (*set)(TavrinCamera, int32_t), int32_t value) {
    return get(camera) == value || set(camera, value) == 1;
}

}  // namespace

std::span<const CameraSetting> cameraSettings() {
    return kSettings;
}

// Property ids follow table order: with firstId 5, exposure is 5, exposure-time is 6 and
// bayer-gain-rgb is 31. GObject reserves id 0, so firstId must be at least 1.
void installCameraSettings(GObjectClass* elementClass, guint firstId) {
    for (size_t index = 0; index < kSettings.size(); ++index) {
        g_object_class_install_property(elementClass, firstId + static_cast<guint>(index),
                                        paramSpecFor(kSettings[index]));
    }
}

// The first test keeps the unsigned subtraction from wrapping. With firstId 5, id 3 returns
// nullptr here instead of becoming a huge index, ids 5 to 31 map to rows 0 to 26, and 32 is past
// the end.
const CameraSetting* settingForProperty(guint propertyId, guint firstId) {
    if (propertyId < firstId || propertyId - firstId >= kSettings.size()) {
        return nullptr;
    }
    return &kSettings[propertyId - firstId];
}

// Picks the SDK call by access kind and reports true only when the SDK returns 1. The exposure
// time has no setter, so it drops out of the switch to false.
bool writeSetting(TavrinCamera camera, const CameraSetting& setting, int32_t value) {
    switch (setting.access) {
        case Access::FilterValue:
            return Tavrin_SetFilterValue(camera, setting.filterId, value) == 1;
        case Access::MirrorV:
            return writeMirror(camera, Tavrin_GetMirrorV, Tavrin_SetMirrorV, value);
        case Access::MirrorH:
            return writeMirror(camera, Tavrin_GetMirrorH, Tavrin_SetMirrorH, value);
        case Access::AutoIris:
            return Tavrin_SetAutoIris(camera, value) == 1;
        case Access::RealExposure:
            break;
    }
    return false;
}

// Only the paths that report a status are checked: filter values, auto-iris and exposure time
// yield a value only when the SDK sets ok to 1. The mirrors return at once as 0 or 1 from their
// getters, with no status to check.
std::optional<int32_t> readSetting(TavrinCamera camera, const CameraSetting& setting) {
    int32_t ok = 0;
    int32_t value = 0;
    switch (setting.access) {
        case Access::FilterValue:
            value = Tavrin_GetFilterValue(camera, setting.filterId, &ok);
            break;
        case Access::MirrorV:
            return Tavrin_GetMirrorV(camera) != 0;
        case Access::MirrorH:
            return Tavrin_GetMirrorH(camera) != 0;
        case Access::AutoIris:
            value = Tavrin_GetAutoIris(camera, &ok);
            break;
        case Access::RealExposure:
            value = Tavrin_GetRealExposureTime(camera, &ok);
            break;
    }
    // ok starts at 0, so a getter that leaves it unset counts as a failure.
    return ok == 1 ? std::optional<int32_t>(value) : std::nullopt;
}

// Maps a GValue of the property's type to the SDK's int32: booleans become 0 or 1 and enums their
// numbers, which writeSetting passes on unchanged.
int32_t settingFromValue(const CameraSetting& setting, const GValue* value) {
    switch (setting.type) {
        case Type::Boolean:
            return g_value_get_boolean(value) ? 1 : 0;
        case Type::Enum:
            return g_value_get_enum(value);
        case Type::Int:
            break;
    }
    return g_value_get_int(value);
}

// Does the reverse of settingFromValue for a value from readSetting; for booleans any nonzero
// value reads as true.
void settingToValue(const CameraSetting& setting, int32_t settingValue, GValue* value) {
    switch (setting.type) {
        case Type::Boolean:
            g_value_set_boolean(value, settingValue != 0);
            return;
        case Type::Enum:
            g_value_set_enum(value, settingValue);
            return;
        case Type::Int:
            g_value_set_int(value, settingValue);
            return;
    }
}

// Creates one empty slot per table row, so each slot's index is its row's index.
WaitingSettings::WaitingSettings() : values_(kSettings.size()) {}

// Finds the slot by the setting's offset in kSettings. The setting must therefore be a row of that
// table, as returned by cameraSettings() or settingForProperty(); a copy would give an index
// outside values_. Setting the same row twice keeps only the last value.
void WaitingSettings::set(const CameraSetting& setting, int32_t value) {
    values_[static_cast<size_t>(&setting - kSettings.data())] = value;
}

// Returns an empty value when nothing waits for that setting.
std::optional<int32_t> WaitingSettings::get(const CameraSetting& setting) const {
    return values_[static_cast<size_t>(&setting - kSettings.data())];
}

// Walks the slots in table order. The mirrors at rows 4 and 5 are therefore written before
// bayer-mode at row 6, and the packed bayer-gain-rgb at the end is written after the separate red,
// green and blue gains it also covers. Every slot is cleared whether or not its write succeeded,
// so a refused value is reported once and not retried at the next open.
std::vector<const CameraSetting*> WaitingSettings::apply(TavrinCamera camera) {
    std::vector<const CameraSetting*> refused;
    for (size_t index = 0; index < kSettings.size(); ++index) {
        if (values_[index] && !writeSetting(camera, kSettings[index], *values_[index])) {
            refused.push_back(&kSettings[index]);
        }
        values_[index].reset();
    }
    return refused;
}

}  // namespace tavrin::gstreamer
