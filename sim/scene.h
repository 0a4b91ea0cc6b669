// What the simulated sensor looks at, and how one frame of it is read out.
//
// A scene keeps the sensor's mosaic at unity brightness (one byte per site)
// and renders frames from it. The mosaic is RGGB: the sample at row r,
// column x sees
//
//     x even  x odd
//     R       G        r even
//     G       B        r odd
//
// which is the library's default Bayer mode 1 for an unmirrored frame.
//
// Brightness. A sample of unity value v is read out as
//     min(255, round(v * gain / 100 * lines / 522))
// where gain is the global gain word (sensor register 4, 100 = unity) and
// lines = 525 - exposure word (sensor register 0x9A; 0 lines for words of
// 525 and more), so the power-on exposure word 3 is unity. Rounding is to
// nearest, halves up, in integer arithmetic.
//
// Scenes:
//   moving   colour bars over the top 60 %, a gray ramp, then a red-green-blue
//            ramp; an orange disc that moves a few samples per frame; mild
//            sensor noise (+-2 at unity, before the gain); and the frame's
//            sequence number stamped into the last line (below).
//   still    the moving scene's bars and ramps only: no disc, no noise, no
//            stamp, so that frames at the same gain and exposure are identical.
//   picture  a PNG or JPEG file, scaled to cover 656 x 494 and centre-cropped;
//            still like the still scene.
//
// Sequence stamp (moving scene only): samples 0..3 of the last line (line
// 493) hold the frame's sequence number as a 32-bit little-endian value,
// written after the gain is applied, so they read back exactly. In the frame
// data area that is byte offset 493 * 672; in a packed 656-pitch copy it is
// 493 * 656. sequenceNumberInFrame() reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/picture_file.h"
#include "sim/sensor_layout.h"

namespace tavrin::sim {

class Scene {
  public:
    enum class Kind { Moving, Still, Picture };

    static Scene moving();
    static Scene still();
    // A picture of any size and aspect; scaled to cover the sensor, then
    // centre-cropped.
    static Scene picture(const RgbPicture& picture);

    Kind kind() const { return kind_; }

    // Unity sample at row r, column x of the mosaic (the background only:
    // no disc, noise or stamp).
    uint8_t unitySample(int r, int x) const { return mosaic_[size_t(r) * kSensorWidth + x]; }
    // The kSensorWidth unity samples of row r.
    const uint8_t* unityRow(int r) const { return mosaic_.data() + size_t(r) * kSensorWidth; }

    // Renders frame `sequence` with the given sensor words into frame, which
    // holds kFrameReadLength bytes: 494 lines at the 672-byte pitch, the
    // unused bytes of each line and the tail after the last line zero.
    // Every sample is worked out from scratch: this is the definition of a
    // frame, which FrameRenderer produces faster for a camera streaming.
    void render(uint64_t sequence, uint16_t globalGain, uint16_t exposure, uint8_t* frame) const;

  private:
    Scene(Kind kind, std::vector<uint8_t> mosaic) : kind_(kind), mosaic_(std::move(mosaic)) {}

    Kind kind_;
    std::vector<uint8_t> mosaic_;  // 656 x 494 unity samples, top row first
};

// Brightness table for a global gain word and an exposure word (see above).
void buildBrightnessTable(uint16_t globalGain, uint16_t exposure, uint8_t table[256]);

// The sequence number stamped into a moving-scene frame whose lines are
// `pitch` bytes apart (672 in the frame data area, 656 when packed).
uint32_t sequenceNumberInFrame(const uint8_t* frame, size_t pitch);

}  // namespace tavrin::sim
