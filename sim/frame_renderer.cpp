/*
 * Does once per scene the work every moving frame shares, and once per pair of sensor words the
 * brightness table or the whole still frame. render first calls useSensorWords, which rebuilds
 * only when gain or exposure has changed. renderMoving then lays each row's pattern with that
 * line's noise, paints the disc over its lines with the same noise and stamps the sequence.
 */
#include "sim/frame_renderer.h"

#include <algorithm>
#include <cstring>

namespace tavrin::sim {

FrameRenderer::FrameRenderer(const Scene& scene) : scene_(scene) {
    for (int r = 0; r < kSensorHeight; ++r) {
        const uint8_t* row = scene_.unityRow(r);
        size_t kept = patternRows_.size();
        // A row reuses a stored row equal to it among the two rows above, or is appended;
        // patternRowOf_ holds byte offsets. Rows A, B, A, B store A at 0 and B at kSensorWidth,
        // and row 2 points at 0.
        for (int above = std::max(r - 2, 0); above < r; ++above) {
            const size_t candidate = patternRowOf_[above];
            if (std::memcmp(patternRows_.data() + candidate, row, kSensorWidth) == 0) {
                kept = candidate;
            }
        }
        if (kept == patternRows_.size()) {
            patternRows_.insert(patternRows_.end(), row, row + kSensorWidth);
        }
        patternRowOf_[r] = kept;
    }
    for (int parity = 0; parity < 2; ++parity) {
        for (int x = 0; x < kSensorWidth; ++x) {
            // Two lines suffice because the channel at a site depends only on the row's parity and
            // the column.
            discLines_[parity][x] = moving::kDiscColour[moving::siteChannel(parity, x)];
        }
    }
    for (int dy = -moving::kDiscRadius; dy <= moving::kDiscRadius; ++dy) {
        // Indexed by dy + kDiscRadius, so dy from -kDiscRadius to kDiscRadius maps onto 0 to
        // kDiscLines - 1.
        discHalfWidths_[dy + moving::kDiscRadius] = moving::discHalfWidth(dy);
    }
}

void FrameRenderer::useSensorWords(uint16_t globalGain, uint16_t exposure) {
    // prepared_ forces the first call through even when the words equal the zero defaults.
    if (prepared_ && globalGain == globalGain_ && exposure == exposure_) {
        return;
    }
    uint8_t brightness[256];
    buildBrightnessTable(globalGain, exposure, brightness);
    unityBrightness_ = true;
    for (int i = 0; i < int(noisyBrightness_.size()); ++i) {
        // Entry i is the brightness of sample plus noise equal to i - kNoise, clamped to 0..255;
        // unityBrightness_ stays true only if every brightness[v] is v.
        const int v = std::clamp(i - kNoise, 0, 255);
        noisyBrightness_[i] = brightness[v];
        unityBrightness_ = unityBrightness_ && brightness[v] == v;
    }
    if (scene_.kind() != Scene::Kind::Moving) {
        // These frames do not depend on the sequence, so frame 0 at these words is drawn once and
        // copied by render.
        stillFrame_.resize(kFrameReadLength);
        scene_.render(0, globalGain, exposure, stillFrame_.data());
    }
    globalGain_ = globalGain;
    exposure_ = exposure;
    prepared_ = true;
}

void FrameRenderer::render(uint64_t sequence, uint16_t globalGain, uint16_t exposure,
                           uint8_t* frame) {
    useSensorWords(globalGain, exposure);
    if (scene_.kind() == Scene::Kind::Moving) {
        renderMoving(sequence, frame);
    } else {
        std::memcpy(frame, stillFrame_.data(), kFrameReadLength);
    }
}

void FrameRenderer::addNoise(const uint8_t* in, const int8_t* noise, uint8_t* out,
                             int count) const {
    if (unityBrightness_) {
        for (int i = 0; i < count; ++i) {
            // The sum fits int16_t, and clamping it gives the same bytes the identity table would.
            const int16_t value = static_cast<int16_t>(in[i] + noise[i]);
            out[i] = static_cast<uint8_t>(std::clamp<int16_t>(value, 0, 255));
        }
    } else {
        for (int i = 0; i < count; ++i) {
            // With noise within ±kNoise the index lies in 0..255 + 2 * kNoise, exactly the table's
            // range.
            out[i] = noisyBrightness_[in[i] + noise[i] + kNoise];
        }
    }
}

void FrameRenderer::renderMoving(uint64_t sequence, uint8_t* frame) const {
    for (int r = 0; r < kSensorHeight; ++r) {
        uint8_t* out = frame + r * kLinePitch;
        addNoise(patternRows_.data() + patternRowOf_[r], moving::lineNoise(sequence, r), out,
                 kSensorWidth);
        // Each line is kLinePitch bytes, the samples and then zero padding; the tail after the
        // last line is zeroed as well.
        std::memset(out + kSensorWidth, 0, kLinePitch - kSensorWidth);
    }
    std::memset(frame + kFrameBytes, 0, kFrameReadLength - kFrameBytes);

    // The disc always lies wholly inside the frame.
    const moving::DiscCentre disc = moving::discCentre(sequence);
    // No clipping is done. The noise pointer is offset by first, so each disc sample gets the
    // noise the pattern had at that site; for dy = 0 the run covers disc.x - halfWidth to disc.x +
    // halfWidth.
    for (int dy = -moving::kDiscRadius; dy <= moving::kDiscRadius; ++dy) {
        const int r = disc.y + dy;
        const int halfWidth = discHalfWidths_[dy + moving::kDiscRadius];
        const int first = disc.x - halfWidth;
        addNoise(discLines_[r & 1].data() + first, moving::lineNoise(sequence, r) + first,
                 frame + r * kLinePitch + first, 2 * halfWidth + 1);
    }
    // Stamped after the disc, so nothing overwrites it.
    moving::stampSequence(sequence, frame);
}

}  // namespace tavrin::sim
