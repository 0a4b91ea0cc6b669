// The groups of camera settings that persist per user, with their first-run
// defaults. A group whose key holds only some of its values takes these
// defaults for the missing ones.
#pragma once

#include <cstdint>
#include <vector>

namespace tavrin::settings {

// One entry of the size table ("Size_%02d"). A stored entry missing a value
// takes the sensor's full size here rather than 0, so that a damaged entry
// never describes an empty frame.
struct SizeEntry {
    int32_t totalWidth = 656;   // "TH"
    int32_t totalHeight = 494;  // "TV"
    int32_t width = 656;        // "EH"
    int32_t height = 494;       // "EV"
    int32_t startX = 0;         // "EHS"
    int32_t startY = 0;         // "EVS"
    int32_t buffers = 10;       // "Buf": stored and written back only
    bool operator==(const SizeEntry&) const = default;
};

// The format values kept in the key itself, beside "Size".
struct FormatModes {
    int32_t colorIndex = 2;  // "Color": 0..5 for 8, 16, 24, 32, 48, 64 bits
    int32_t subSample = 0;   // "SubSample"
    int32_t waitTime = 10;   // "WaitTime", milliseconds
    int32_t clock = 0;       // "Clock"
    bool operator==(const FormatModes&) const = default;
};

// Everything the camera format dialog edits: the size table, the selected
// size and the format modes.
struct FormatTable {
    static constexpr int kMaxSizes = 100;
    std::vector<SizeEntry> sizes;
    int32_t selectedSize = 0;  // "Size"
    FormatModes modes;
};

struct AnalogGroup {
    int32_t globalGain = 100;  // "Global"
    int32_t colorGainG1 = 0;   // "ColorG1"
    int32_t colorGainR = 0;    // "ColorR"
    int32_t colorGainB = 0;    // "ColorB"
    int32_t colorGainG2 = 0;   // "ColorG2"
    int32_t exposure = 3;      // "Exposure"
    int32_t mirrorV = 0;       // "V_Mirror"
    int32_t mirrorH = 0;       // "H_Mirror"
    int32_t autoIris = 0;      // "AutoIris"
    bool operator==(const AnalogGroup&) const = default;
};

struct FilterGroup {
    int32_t brightness = 0;   // "Brightness"
    int32_t contrast = 0;     // "Contrast"
    int32_t hue = 0;          // "Hue"
    int32_t saturation = 0;   // "Saturation"
    int32_t sharpness = 0;    // "Sharpness"
    int32_t gainRed = 100;    // "R_Gain"
    int32_t gainGreen = 100;  // "G_Gain"
    int32_t gainBlue = 100;   // "B_Gain"
    int32_t gamma = 100;      // "Gamma"
    int32_t bayerMode = 1;    // "BayerMode"
    bool operator==(const FilterGroup&) const = default;
};

struct GrayGroup {
    int32_t mode = 0;      // "Mode"
    int32_t gainR = 128;   // "GainR1"
    int32_t gainG1 = 128;  // "GainG1"
    int32_t gainG2 = 128;  // "GainG2"
    int32_t gainB = 128;   // "GainB1"
    int32_t offsetR = 0;   // "OffsetR1"
    int32_t offsetG1 = 0;  // "OffsetG1"
    int32_t offsetG2 = 0;  // "OffsetG2"
    int32_t offsetB = 0;   // "OffsetB1"
    bool operator==(const GrayGroup&) const = default;
};

}  // namespace tavrin::settings
