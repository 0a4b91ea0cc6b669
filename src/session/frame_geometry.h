// The frame geometry of a session: the size entry in use and the rules it
// must satisfy before frames are taken.
#pragma once

#include <cstdint>

namespace tavrin::session {

constexpr int32_t kSensorWidth = 656;
constexpr int32_t kSensorHeight = 494;

struct FrameGeometry {
    int32_t totalWidth = kSensorWidth;
    int32_t totalHeight = kSensorHeight;
    int32_t width = kSensorWidth;
    int32_t height = kSensorHeight;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t buffers = 10;
};

// The window (startX, startY, width, height) lies inside the sensor, keeps
// at least one pixel after sub-sampling, and the sub-sample code is 0, 1 or 2.
bool isValidGeometry(const FrameGeometry& geometry, int32_t subSample);

// 1, 2 or 4 for sub-sample 0, 1, 2.
int32_t subSampleFactor(int32_t subSample);

}  // namespace tavrin::session
