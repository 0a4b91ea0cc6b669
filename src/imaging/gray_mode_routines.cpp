/*
 * Applies per-site gray gains and offsets to an 8-bit mosaic in place. Four 256-entry lookup
 * tables are built once per call, one per mosaic phase; each row then picks the pair for its row
 * phase and alternates them across its columns.
 */
#include "imaging/gray_mode_routines.h"

#include <algorithm>
#include <array>

namespace tavrin::imaging {

namespace {

using SiteTable = std::array<uint8_t, 256>;

// The gain is in 1/128 units: s = 200, gain 160 and offset -10 give (32000 >> 7) - 10 = 240.
SiteTable siteTable(int gain, int offset) {
    gain = std::clamp(gain, 0, kMaxGrayGain);
    offset = std::clamp(offset, -255, 255);
    SiteTable table;
    for (int s = 0; s < 256; ++s) {
        table[s] = static_cast<uint8_t>(std::clamp(((s * gain) >> 7) + offset, 0, 255));
    }
    return table;
}

}  // namespace

bool applyGrayGains(uint8_t* pixels, size_t stride, int width, int height,
                    const GrayAdjustment& adjustment) {
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < static_cast<size_t>(width)) {
        return false;
    }
    const GraySiteValues& g = adjustment.gains;
    const GraySiteValues& o = adjustment.offsets;
    // tables[p][q]: the site of phase (p, q).
    const SiteTable tables[2][2] = {
        {siteTable(g.green1, o.green1), siteTable(g.red, o.red)},
        {siteTable(g.blue, o.blue), siteTable(g.green2, o.green2)},
    };
    const int rowPhase = adjustment.bayerMode & 1;
    const int columnPhase = (adjustment.bayerMode >> 1) & 1;

    for (int r = 0; r < height; ++r) {
        // Bit 0 of the Bayer mode decides whether even rows take phase 0 or 1.
        const int p = (r + rowPhase) & 1;
        // Even columns have phase q = b, odd columns 1 - b.
        const uint8_t* even = tables[p][columnPhase].data();
        const uint8_t* odd = tables[p][columnPhase ^ 1].data();
        uint8_t* row = pixels + static_cast<size_t>(r) * stride;
        int x = 0;
        for (; x + 1 < width; x += 2) {
            row[x] = even[row[x]];
            row[x + 1] = odd[row[x + 1]];
        }
        // With an odd width, the last column is even and is left over by the paired loop.
        if (x < width) {
            row[x] = even[row[x]];
        }
    }
    return true;
}

}  // namespace tavrin::imaging
