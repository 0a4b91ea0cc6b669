// The camera always delivers whole sensor frames of 8-bit samples. The
// cutter turns one into the frame the session's geometry asks for: the
// window at (startX, startY), sub-sampled by keeping every second or fourth
// 2 x 2 block of the mosaic (so its colour phase is kept), and for a 16-bit
// raw image each sample widened to a 10-bit value (v << 2).
#pragma once

#include <cstdint>
#include <vector>

#include "session/frame_geometry.h"

namespace tavrin::session {

struct CutRequest {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t width = 0;  // of the result, after sub-sampling
    int32_t height = 0;
    int32_t factor = 1;  // 1, 2 or 4
    bool widen = false;  // 2-byte little-endian samples
    // Source column of every result column, worked out once per request so
    // that cutting a frame allocates and computes no indices.
    std::vector<int32_t> columns;
};

// The request for a geometry and sub-sample code, reading sensor frames;
// widen for 16-bit raw images.
CutRequest cutRequestFor(const FrameGeometry& geometry, int32_t subSample, bool widen);

// True when the delivered frame is already the result (no copy needed).
bool isWholeFrame(const CutRequest& request);

// Writes the result as packed rows (width samples each) to destination,
// reading only inside the source frame of sourceWidth x sourceHeight (at
// most the sensor's size).
void cutFrame(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
              const CutRequest& request, uint8_t* destination);

}  // namespace tavrin::session
