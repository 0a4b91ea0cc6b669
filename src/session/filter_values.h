// The filter-value table: the camera parameters selected by an id from 1 to
// 27, with the values each accepts and where each is kept.
//
//   id  parameter        accepted       id  parameter        accepted
//    1  Brightness       -255..255      15  ColorGainGreen1  refused
//    2  Contrast         -127..127      16  ColorGainGreen2  refused
//    3  Hue              -360..360      17  ColorGainBlue    refused
//    4  Saturation       -255..255      18  ExposureTime     2..524, sent
//    5  Sharpness        0..30          19  GrayMode         0..2
//    6  BayerGainRGB     any (3 bytes)  20  GrayGainR        0..255
//    7  BayerGainRed     0..800         21  GrayGainG1       0..255
//    8  BayerGainGreen   0..800         22  GrayGainG2       0..255
//    9  BayerGainBlue    0..800         23  GrayGainB        0..255
//   10  BayerGainAuto    any (flag)     24  GrayOffsetR      -255..255
//   11  Gamma            0..200         25  GrayOffsetG1     -255..255
//   12  BayerMode        0..3           26  GrayOffsetG2     -255..255
//   13  GlobalGain       0..1023, sent  27  GrayOffsetB      -255..255
//   14  ColorGainRed     refused
//
// "Sent" values also reach the sensor (see CameraControls); the result of
// that write is not looked at (the value is kept either way).
#pragma once

#include <cstdint>

#include "session/camera_controls.h"

namespace tavrin::session {

enum class FilterId : int32_t {
    Brightness = 1,
    Contrast,
    Hue,
    Saturation,
    Sharpness,
    BayerGainRGB,
    BayerGainRed,
    BayerGainGreen,
    BayerGainBlue,
    BayerGainAuto,
    Gamma,
    BayerMode,
    GlobalGain,
    ColorGainRed,
    ColorGainGreen1,
    ColorGainGreen2,
    ColorGainBlue,
    ExposureTime,
    GrayMode,
    GrayGainR,
    GrayGainG1,
    GrayGainG2,
    GrayGainB,
    GrayOffsetR,
    GrayOffsetG1,
    GrayOffsetG2,
    GrayOffsetB,
};

constexpr int32_t kFirstFilterId = 1;
constexpr int32_t kLastFilterId = 27;

// The exposure read-back waits this long first, so that a write just made
// (by the caller or by the automatic iris) has settled.
constexpr uint32_t kExposureReadDelayMs = 120;

// Stores value (and for ids 13 and 18 sends it). False, with nothing
// stored, for an id without a parameter or a value outside its range.
bool setFilterValue(CameraControls& controls, int32_t id, int32_t value);

// The value of id; false for an id without a parameter (value untouched).
bool getFilterValue(CameraControls& controls, int32_t id, int32_t& value);

}  // namespace tavrin::session
