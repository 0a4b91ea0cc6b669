// How the library names the cameras of this model and describes them.
#pragma once

#include <cstdint>
#include <string>

#include "settings/parameter_ranges.h"

namespace tavrin::device {

constexpr char kBaseDeviceName[] = "Tavrin730QV";
// Entries of the caller's name list, and characters of each entry.
constexpr int kNameListEntries = 10;
constexpr int kNameEntryChars = 256;

// "Tavrin730QV_01" for number 1.
std::string cameraName(int number);

// The fixed description of the camera reported to applications.
struct CameraDescription {
    int32_t imageWidth;
    int32_t imageHeight;
    int32_t globalGainMin;
    int32_t globalGainMax;
    int32_t colorGainMin;
    int32_t colorGainMax;
    int32_t exposureMin;
    int32_t exposureMax;
};

constexpr CameraDescription kCameraDescription{
    656, 494, settings::kGlobalGainRange.min, settings::kGlobalGainRange.max,
    0,   0,   settings::kExposureRange.min,   settings::kExposureRange.max};

}  // namespace tavrin::device
