#include "session/frame_geometry.h"

namespace tavrin::session {

bool isValidGeometry(const FrameGeometry& g, int32_t subSample) {
    return g.width >= 0 && g.height >= 0 && g.startX >= 0 && g.startY >= 0 &&
           g.width <= kSensorWidth && g.height <= kSensorHeight && g.startX <= kSensorWidth &&
           g.startY <= kSensorHeight && g.width + g.startX <= kSensorWidth &&
           g.height + g.startY <= kSensorHeight && subSample >= 0 && subSample <= 2;
}

int32_t subSampleFactor(int32_t subSample) {
    return subSample == 1 ? 2 : subSample == 2 ? 4 : 1;
}

}  // namespace tavrin::session
