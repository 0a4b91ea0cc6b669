// Draws the frames of a scene one after another for a streaming camera,
// doing per frame only the work that differs between frames.
//
// A frame of the still and picture scenes depends on the sensor words alone:
// it is drawn once for each global gain and exposure and then copied. A
// moving-scene frame is the still pattern (its distinct rows kept apart,
// small enough to stay in cache) with the disc painted over it,
// noise on every sample and the sequence stamp; at the power-on brightness
// (or any gain and exposure whose brightness table is the identity) the noise
// is a saturating add that the compiler vectorises, otherwise one table
// lookup per sample. The disc is drawn over just the sites it covers.
//
// The bytes are always those of Scene::render for the same arguments.
//
// Not thread-safe: the camera calls it under its own lock.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/moving_scene.h"
#include "sim/scene.h"

namespace tavrin::sim {

class FrameRenderer {
  public:
    // scene must outlive the renderer.
    explicit FrameRenderer(const Scene& scene);
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // Writes kFrameReadLength bytes into frame, equal to
    // scene.render(sequence, globalGain, exposure, frame).
    void render(uint64_t sequence, uint16_t globalGain, uint16_t exposure, uint8_t* frame);

  private:
    static constexpr int kNoise = moving::kNoiseAmplitude;
    static constexpr int kDiscLines = 2 * moving::kDiscRadius + 1;

    void useSensorWords(uint16_t globalGain, uint16_t exposure);
    void renderMoving(uint64_t sequence, uint8_t* frame) const;
    // out[i] = brightness of in[i] + noise[i] for count samples.
    void addNoise(const uint8_t* in, const int8_t* noise, uint8_t* out, int count) const;

    const Scene& scene_;
    bool prepared_ = false;
    uint16_t globalGain_ = 0;
    uint16_t exposure_ = 0;
    // The brightness of sample + noise, indexed by sample + noise + kNoise.
    std::array<uint8_t, 256 + 2 * kNoise> noisyBrightness_{};
    bool unityBrightness_ = false;
    // Still and picture scenes: the frame at globalGain_ and exposure_.
    std::vector<uint8_t> stillFrame_;
    // Moving scene: the distinct rows of the still pattern (a row equal to
    // one of the two above it is kept once; the test pattern has six), the
    // one each row shows, the disc's samples along an even and an odd line,
    // and its half width on each of its lines. A frame reads a few
    // kilobytes of pattern instead of the whole mosaic.
    std::vector<uint8_t> patternRows_;
    std::array<size_t, kSensorHeight> patternRowOf_{};
    std::array<std::array<uint8_t, kSensorWidth>, 2> discLines_{};
    std::array<int, kDiscLines> discHalfWidths_{};
};

}  // namespace tavrin::sim
