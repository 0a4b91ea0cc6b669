// The parts of the moving scene that change from frame to frame: where the
// disc is, which sites it covers and which noise each line gets. Both the
// scene's full render and the frame renderer draw frames from these, so the
// two always agree on what frame `sequence` shows.
#pragma once

#include <array>
#include <cstdint>

#include "sim/sensor_layout.h"

namespace tavrin::sim::moving {

inline constexpr int kDiscRadius = 24;
inline constexpr std::array<uint8_t, 3> kDiscColour = {230, 140, 40};  // red, green, blue
// Noise lies in -kNoiseAmplitude..kNoiseAmplitude and is added to the unity
// sample before the brightness.
inline constexpr int kNoiseAmplitude = 2;

// Colour channel (0 red, 1 green, 2 blue) that the site at (r, x) of the
// RGGB mosaic sees.
inline int siteChannel(int r, int x) {
    const int rowOdd = r & 1;
    const int columnOdd = x & 1;
    if (rowOdd == 0 && columnOdd == 0) {
        return 0;
    }
    if (rowOdd == 1 && columnOdd == 1) {
        return 2;
    }
    return 1;
}

struct DiscCentre {
    int x;
    int y;
};

// The disc bounces between the frame's edges, 5 columns and 3 rows a frame.
DiscCentre discCentre(uint64_t sequence);

// Half the width of the disc on the line dy rows from its centre
// (|dy| <= kDiscRadius): it covers columns centre - h .. centre + h.
int discHalfWidth(int dy);

// kSensorWidth noise values of line r of frame `sequence`.
const int8_t* lineNoise(uint64_t sequence, int r);

// Writes the sequence number into the first four samples of the last line
// (lines kLinePitch bytes apart), little-endian.
void stampSequence(uint64_t sequence, uint8_t* frame);

}  // namespace tavrin::sim::moving
