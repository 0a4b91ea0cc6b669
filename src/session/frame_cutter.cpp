/*
 * Builds and applies a cut of the sensor frame. cutRequestFor derives the start, the sub-sampled
 * size and a table of source columns from the geometry. cutFrame then copies the selected rows and
 * columns into a packed destination, one byte per sample, or two when widening. Rows and columns
 * are picked in 2 x 2 blocks, so each kept block keeps its four neighbouring samples together.
 */
#include "session/frame_cutter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tavrin::session {

namespace {

// Source index of result column or row i: keep the position inside its
// 2 x 2 block and step factor blocks per block.
int32_t sourceIndex(int32_t start, int32_t i, int32_t factor, int32_t limit) {
    // For example, start 4, factor 2 and i 5 give 4 + 2 * 2 * 2 + 1 = 13. An index past the edge
    // is clamped to limit - 1.
    const int32_t index = start + (i / 2) * 2 * factor + (i % 2);
    return std::min(index, limit - 1);
}

}  // namespace

CutRequest cutRequestFor(const FrameGeometry& geometry, int32_t subSample, bool widen) {
    const int32_t factor = subSampleFactor(subSample);
    // Width and height are divided by the factor, so a width of 1000 at factor 2 gives 500 result
    // columns.
    CutRequest request{geometry.startX,
                       geometry.startY,
                       geometry.width / factor,
                       geometry.height / factor,
                       factor,
                       widen,
                       {}};
    request.columns.resize(static_cast<size_t>(std::max(request.width, 0)));
    for (int32_t x = 0; x < request.width; ++x) {
        request.columns[static_cast<size_t>(x)] =
            sourceIndex(request.startX, x, factor, kSensorWidth);
    }
    return request;
}

bool isWholeFrame(const CutRequest& r) {
    return r.startX == 0 && r.startY == 0 && r.width == kSensorWidth && r.height == kSensorHeight &&
           r.factor == 1 && !r.widen;
}

void cutFrame(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, const CutRequest& r,
              uint8_t* destination) {
    // An empty cut, an empty source or a start past the source width leaves the destination
    // untouched.
    if (r.width <= 0 || r.height <= 0 || sourceWidth <= 0 || sourceHeight <= 0 ||
        r.startX >= sourceWidth) {
        return;
    }
    // The column table indexes sensor-wide rows.
    if (r.columns.size() != static_cast<size_t>(r.width) || sourceWidth < kSensorWidth) {
        return;
    }
    const std::vector<int32_t>& columns = r.columns;
    const size_t bytesPerSample = r.widen ? 2 : 1;
    for (int32_t y = 0; y < r.height; ++y) {
        const uint8_t* row =
            source + static_cast<size_t>(sourceIndex(r.startY, y, r.factor, sourceHeight)) *
                         static_cast<size_t>(sourceWidth);
        uint8_t* out =
            destination + static_cast<size_t>(y) * static_cast<size_t>(r.width) * bytesPerSample;
        if (r.widen) {
            for (int32_t x = 0; x < r.width; ++x) {
                // Widening shifts the 8-bit sample left by 2 and writes it low byte first: 200
                // becomes 800, written as 0x20 then 0x03.
                const uint16_t value =
                    static_cast<uint16_t>(row[columns[static_cast<size_t>(x)]] << 2);
                out[2 * x] = static_cast<uint8_t>(value & 0xFF);
                out[2 * x + 1] = static_cast<uint8_t>(value >> 8);
            }
        } else if (r.factor == 1) {
            // Without sub-sampling each row is one contiguous run from startX, so the column table
            // is not used; the copy length is cut at the source width.
            std::memcpy(out, row + std::min(r.startX, sourceWidth - 1),
                        static_cast<size_t>(std::min(r.width, sourceWidth - r.startX)));
        } else {
            for (int32_t x = 0; x < r.width; ++x) {
                out[x] = row[columns[static_cast<size_t>(x)]];
            }
        }
    }
}

}  // namespace tavrin::session
