#include "session/frame_geometry.h"

namespace tavrin::session {

bool isValidGeometry(const FrameGeometry& g, int32_t subSample) {
    if (subSample < 0 || subSample > 2) {
        return false;
    }
    // At least one pixel after sub-sampling: an empty image takes no frames.
    const int32_t factor = subSampleFactor(subSample);
    return g.width >= factor && g.height >= factor && g.startX >= 0 && g.startY >= 0 &&
           g.width <= kSensorWidth && g.height <= kSensorHeight && g.startX <= kSensorWidth &&
           g.startY <= kSensorHeight && g.width + g.startX <= kSensorWidth &&
           g.height + g.startY <= kSensorHeight;
}

int32_t subSampleFactor(int32_t subSample) {
    return subSample == 1 ? 2 : subSample == 2 ? 4 : 1;
}

}  // namespace tavrin::session
