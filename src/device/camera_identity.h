// How the library names the cameras of this model and describes them.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin::device {

constexpr char kBaseDeviceName[] = "Tavrin730QV";
// Entries of the caller's name list, and characters of each entry.
constexpr int kNameListEntries = 10;
constexpr int kNameEntryChars = 256;
// The 14 characters of a name and its terminator.
constexpr int kMinNameBufferChars = 15;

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

constexpr CameraDescription kCameraDescription{656, 494, 0, 1023, 0, 0, 2, 524};

}  // namespace tavrin::device
