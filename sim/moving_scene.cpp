/*
 * Supplies the parts of the moving scene that depend only on the sequence number and the row: a
 * disc centre bouncing across the sensor, the disc's half width on each line, per-line noise and
 * the sequence stamp. The same sequence therefore always gives the same frame.
 */
#include "sim/moving_scene.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace tavrin::sim::moving {

namespace {

constexpr size_t kNoiseTableSize = size_t{1} << 17;

// Fixed pseudo-random noise in -kNoiseAmplitude..kNoiseAmplitude, with one
// line's worth of slack at the end so that a line can start anywhere in the
// first kNoiseTableSize entries.
const std::vector<int8_t>& noiseTable() {
    // Built once on first use as a function-local static; xorshift steps from a fixed seed give
    // the same table on every run.
    static const std::vector<int8_t> table = [] {
        std::vector<int8_t> values(kNoiseTableSize + kSensorWidth);
        uint32_t state = 0x9E3779B9u;
        for (auto& value : values) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The remainder lies in 0..2 * kNoiseAmplitude and is shifted to
            // -kNoiseAmplitude..kNoiseAmplitude.
            value = static_cast<int8_t>(int(state % (2 * kNoiseAmplitude + 1)) - kNoiseAmplitude);
        }
        return values;
    }();
    return table;
}

// Scrambles the line index, so neighbouring lines and frames start at unrelated places in the
// table.
uint64_t mix(uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    value ^= value >> 33;
    return value;
}

// Position along a span that bounces between 0 and span.
int bounce(uint64_t travelled, int span) {
    // With span 10 the period is 20: travelled 13 gives 20 - 13 = 7, and travelled 10 gives 10.
    const uint64_t period = 2 * uint64_t(span);
    const int offset = static_cast<int>(travelled % period);
    return offset <= span ? offset : int(period) - offset;
}

}  // namespace

DiscCentre discCentre(uint64_t sequence) {
    // Each span leaves kDiscRadius on both sides, so the whole disc stays on the sensor; x moves 5
    // sites per frame and y moves 3.
    return {kDiscRadius + bounce(sequence * 5, kSensorWidth - 2 * kDiscRadius - 1),
            kDiscRadius + bounce(sequence * 3, kSensorHeight - 2 * kDiscRadius - 1)};
}

int discHalfWidth(int dy) {
    // The floor of the square root: 0 at dy = ±kDiscRadius.
    return static_cast<int>(std::sqrt(double(kDiscRadius * kDiscRadius - dy * dy)));
}

const int8_t* lineNoise(uint64_t sequence, int r) {
    // The start stays within the first kNoiseTableSize entries, so a whole line fits in the
    // table's slack.
    return noiseTable().data() + mix(sequence * kSensorHeight + uint64_t(r)) % kNoiseTableSize;
}

void stampSequence(uint64_t sequence, uint8_t* frame) {
    // The low 32 bits of the sequence, least significant byte first, in the first four bytes of
    // the last line.
    uint8_t* stamp = frame + (kSensorHeight - 1) * kLinePitch;
    const auto number = static_cast<uint32_t>(sequence);
    stamp[0] = static_cast<uint8_t>(number);
    stamp[1] = static_cast<uint8_t>(number >> 8);
    stamp[2] = static_cast<uint8_t>(number >> 16);
    stamp[3] = static_cast<uint8_t>(number >> 24);
}

}  // namespace tavrin::sim::moving
