// What each camera setting accepts, and the sensor facts behind the analog
// settings. Every layer that checks, clamps or shows one of these values
// takes it from here.
#pragma once

#include <cstdint>

namespace tavrin::settings {

// The values a setting accepts, both ends included.
struct ParameterRange {
    int32_t min;
    int32_t max;
    constexpr bool contains(int32_t value) const { return value >= min && value <= max; }
};

// Analog settings: the global gain register and the exposure setting, in
// lines; a larger exposure setting is a shorter exposure.
constexpr ParameterRange kGlobalGainRange{0, 1023};
constexpr ParameterRange kExposureRange{2, 524};

// Image filter settings.
constexpr ParameterRange kBrightnessRange{-255, 255};
constexpr ParameterRange kContrastRange{-127, 127};
constexpr ParameterRange kHueRange{-360, 360};
constexpr ParameterRange kSaturationRange{-255, 255};
constexpr ParameterRange kSharpnessRange{0, 30};
constexpr ParameterRange kColourGainRange{0, 800};  // percent
constexpr ParameterRange kGammaRange{0, 200};
constexpr ParameterRange kBayerModeRange{0, 3};

// Gray-mode settings.
constexpr ParameterRange kGrayModeRange{0, 2};
constexpr ParameterRange kGrayGainRange{0, 255};  // 1/128 units
constexpr ParameterRange kGrayOffsetRange{-255, 255};

// Automatic iris: 0 off, 1 drives the exposure, 2 drives the global gain.
constexpr ParameterRange kAutoIrisRange{0, 2};

// The exposure lasts (525 - setting) lines of 780 clocks at 60 MHz.
constexpr int64_t kExposureFrameLines = 525;
constexpr int64_t kLineLengthClocks = 780;
constexpr int64_t kSensorClocksPerMicrosecond = 60;

// The exposure of a setting in whole microseconds (truncated).
constexpr int32_t exposureMicroseconds(int32_t exposure) {
    return static_cast<int32_t>((kExposureFrameLines - exposure) * kLineLengthClocks /
                                kSensorClocksPerMicrosecond);
}

// The exposure of a setting in milliseconds, as the analog dialog shows it.
inline double exposureMilliseconds(int32_t exposure) {
    return static_cast<double>((kExposureFrameLines - exposure) * kLineLengthClocks) *
           0.000016666666666666667;
}

// Mirroring swaps one phase of the Bayer mosaic: bit 0 the row phase
// (vertical mirror), bit 1 the column phase (horizontal mirror).
constexpr int32_t kBayerRowPhase = 1;
constexpr int32_t kBayerColumnPhase = 2;

// The Bayer mode after a mirror swaps phaseBit; modes outside 0..3 name no
// phase and are kept.
constexpr int32_t swapBayerPhase(int32_t mode, int32_t phaseBit) {
    return kBayerModeRange.contains(mode) ? mode ^ phaseBit : mode;
}

}  // namespace tavrin::settings
