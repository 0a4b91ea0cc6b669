/*
 * Builds each scene's unity-brightness RGGB mosaic and renders frames from it. The factory
 * functions fill a kSensorWidth x kSensorHeight byte mosaic once, either from the bars-and-ramps
 * test pattern or by resampling a picture. render maps each sample through a 256-entry table built
 * from the gain and exposure words. For the moving scene it works on a copy of each row, paints
 * the disc into it and adds per-line noise before the lookup. It writes the sequence stamp last,
 * so the stamp is not scaled.
 */
#include "sim/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "sim/moving_scene.h"

namespace tavrin::sim {

namespace {

using moving::siteChannel;

// Bands of rows in the test pattern; 296 of the 494 rows are about 60 %.
constexpr int kBarsEnd = 296;      // rows 0..295: colour bars
constexpr int kGrayRampEnd = 395;  // rows 296..394: gray ramp; then the colour ramp
constexpr int kBarLevel = 192;
// Exposure lines at the power-on exposure word: the unity of brightness.
constexpr uint32_t kUnityLines = kLinesPerFrame - kUnityExposure;

std::array<uint8_t, 3> backgroundColour(int r, int x) {
    if (r < kBarsEnd) {
        // White, yellow, cyan, green, magenta, red, blue, near-black.
        static constexpr std::array<std::array<uint8_t, 3>, 8> kBars = {{
            {kBarLevel, kBarLevel, kBarLevel},
            {kBarLevel, kBarLevel, 0},
            {0, kBarLevel, kBarLevel},
            {0, kBarLevel, 0},
            {kBarLevel, 0, kBarLevel},
            {kBarLevel, 0, 0},
            {0, 0, kBarLevel},
            {16, 16, 16},
        }};
        // Maps columns evenly onto 8 bars as x * 8 / 656: columns 0..81 give bar 0, and 574..655
        // give bar 7.
        return kBars[size_t(x) * kBars.size() / kSensorWidth];
    }
    if (r < kGrayRampEnd) {
        // Runs 0..240 across the row: x = 655 gives 240, and x = 327 gives 119 after truncation.
        const auto v = static_cast<uint8_t>(x * 240 / (kSensorWidth - 1));
        return {v, v, v};
    }
    // Red to green to blue.
    const double t = 2.0 * x / (kSensorWidth - 1);
    // t runs over 0..2. Red falls to 0 by t = 1, blue rises from t = 1, and green peaks there.
    // Each is scaled to 200 and rounded to nearest.
    const double red = std::max(0.0, 1.0 - t);
    const double green = 1.0 - std::abs(t - 1.0);
    const double blue = std::max(0.0, t - 1.0);
    return {static_cast<uint8_t>(200.0 * red + 0.5), static_cast<uint8_t>(200.0 * green + 0.5),
            static_cast<uint8_t>(200.0 * blue + 0.5)};
}

// Each site keeps only the channel that its mosaic colour sees.
std::vector<uint8_t> testPatternMosaic() {
    std::vector<uint8_t> mosaic(size_t(kSensorWidth) * kSensorHeight);
    for (int r = 0; r < kSensorHeight; ++r) {
        for (int x = 0; x < kSensorWidth; ++x) {
            mosaic[size_t(r) * kSensorWidth + x] = backgroundColour(r, x)[siteChannel(r, x)];
        }
    }
    return mosaic;
}

// Bilinear sample of one channel of the picture at (u, v) in its pixels.
double samplePicture(const RgbPicture& picture, double u, double v, int channel) {
    // Clamping keeps reads in range: points outside the picture take the edge pixels, and at u =
    // width - 1, u1 equals u0 with weight fu = 0.
    u = std::clamp(u, 0.0, double(picture.width - 1));
    v = std::clamp(v, 0.0, double(picture.height - 1));
    const int u0 = static_cast<int>(u);
    const int v0 = static_cast<int>(v);
    const int u1 = std::min(u0 + 1, picture.width - 1);
    const int v1 = std::min(v0 + 1, picture.height - 1);
    const double fu = u - u0;
    const double fv = v - v0;
    auto at = [&](int column, int row) {
        return double(picture.rgb[(size_t(row) * picture.width + column) * 3 + channel]);
    };
    const double top = at(u0, v0) * (1.0 - fu) + at(u1, v0) * fu;
    const double bottom = at(u0, v1) * (1.0 - fu) + at(u1, v1) * fu;
    return top * (1.0 - fv) + bottom * fv;
}

// Zeroes the 16 pad bytes after each line and the 320 bytes from kFrameBytes to kFrameReadLength,
// which no other step writes.
void clearLinePadding(uint8_t* frame) {
    for (int r = 0; r < kSensorHeight; ++r) {
        std::memset(frame + r * kLinePitch + kSensorWidth, 0, kLinePitch - kSensorWidth);
    }
    std::memset(frame + kFrameBytes, 0, kFrameReadLength - kFrameBytes);
}

}  // namespace

void buildBrightnessTable(uint16_t globalGain, uint16_t exposure, uint8_t table[256]) {
    const uint64_t lines = exposure < kLinesPerFrame ? uint64_t(kLinesPerFrame - exposure) : 0;
    const uint64_t denominator = uint64_t{kUnityGlobalGain} * kUnityLines;
    for (uint64_t v = 0; v < 256; ++v) {
        const uint64_t value = (v * globalGain * lines + denominator / 2) / denominator;
        table[v] = static_cast<uint8_t>(std::min<uint64_t>(value, 255));
    }
}

uint32_t sequenceNumberInFrame(const uint8_t* frame, size_t pitch) {
    // The stamp starts the last line, so only the pitch decides its offset.
    const uint8_t* stamp = frame + (kSensorHeight - 1) * pitch;
    return uint32_t(stamp[0]) | uint32_t(stamp[1]) << 8 | uint32_t(stamp[2]) << 16 |
           uint32_t(stamp[3]) << 24;
}

Scene Scene::moving() {
    return Scene(Kind::Moving, testPatternMosaic());
}

Scene Scene::still() {
    return Scene(Kind::Still, testPatternMosaic());
}

// A picture with no pixels, or with fewer rgb bytes than its size needs, gives an all-zero mosaic
// instead of failing.
Scene Scene::picture(const RgbPicture& picture) {
    std::vector<uint8_t> mosaic(size_t(kSensorWidth) * kSensorHeight);
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < size_t(picture.width) * picture.height * 3) {
        return Scene(Kind::Picture, std::move(mosaic));
    }
    // Scale so that the picture covers the sensor, then take the middle.
    const double scale =
        std::max(double(kSensorWidth) / picture.width, double(kSensorHeight) / picture.height);
    const double left = (picture.width * scale - kSensorWidth) / 2.0;
    const double top = (picture.height * scale - kSensorHeight) / 2.0;
    for (int r = 0; r < kSensorHeight; ++r) {
        // Maps the centre of sensor row r, in scaled-picture coordinates, back to the picture's
        // pixel-centre coordinates.
        const double v = (r + top + 0.5) / scale - 0.5;
        for (int x = 0; x < kSensorWidth; ++x) {
            const double u = (x + left + 0.5) / scale - 0.5;
            const double value = samplePicture(picture, u, v, siteChannel(r, x));
            // Adding 0.5 and then truncating rounds to nearest.
            mosaic[size_t(r) * kSensorWidth + x] =
                static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
        }
    }
    return Scene(Kind::Picture, std::move(mosaic));
}

// The still and picture kinds only look up each unity sample. The moving kind changes a copy of
// each row, so mosaic_ always stays the background.
void Scene::render(uint64_t sequence, uint16_t globalGain, uint16_t exposure,
                   uint8_t* frame) const {
    uint8_t brightness[256];
    buildBrightnessTable(globalGain, exposure, brightness);

    if (kind_ != Kind::Moving) {
        for (int r = 0; r < kSensorHeight; ++r) {
            const uint8_t* in = mosaic_.data() + size_t(r) * kSensorWidth;
            uint8_t* out = frame + r * kLinePitch;
            for (int x = 0; x < kSensorWidth; ++x) {
                out[x] = brightness[in[x]];
            }
        }
        clearLinePadding(frame);
        return;
    }

    // Noise is added to the unity sample before the gain: the table is
    // indexed by sample + noise + kNoiseAmplitude and clamps at both ends.
    constexpr int kNoise = moving::kNoiseAmplitude;
    // Index i stands for the sample i - kNoise, clamped to 0..255: a 0 with noise -2 reads index
    // 0, and a 255 with +2 reads index 259, both staying at the table's ends.
    std::array<uint8_t, 256 + 2 * kNoise> noisyBrightness;
    for (size_t i = 0; i < noisyBrightness.size(); ++i) {
        const int v = std::clamp(int(i) - kNoise, 0, 255);
        noisyBrightness[i] = brightness[v];
    }
    const moving::DiscCentre disc = moving::discCentre(sequence);

    uint8_t line[kSensorWidth];
    for (int r = 0; r < kSensorHeight; ++r) {
        std::memcpy(line, mosaic_.data() + size_t(r) * kSensorWidth, kSensorWidth);
        const int dy = r - disc.y;
        // Only rows within kDiscRadius of the centre cross the disc. Columns are not clipped here,
        // so centre ± halfWidth must lie within 0..kSensorWidth - 1.
        if (dy >= -moving::kDiscRadius && dy <= moving::kDiscRadius) {
            const int halfWidth = moving::discHalfWidth(dy);
            for (int x = disc.x - halfWidth; x <= disc.x + halfWidth; ++x) {
                line[x] = moving::kDiscColour[siteChannel(r, x)];
            }
        }
        const int8_t* lineNoise = moving::lineNoise(sequence, r);
        uint8_t* out = frame + r * kLinePitch;
        for (int x = 0; x < kSensorWidth; ++x) {
            out[x] = noisyBrightness[line[x] + lineNoise[x] + kNoise];
        }
    }
    // The stamp is written after the table lookup and after the padding is cleared, so its four
    // bytes read back exactly.
    clearLinePadding(frame);
    moving::stampSequence(sequence, frame);
}

}  // namespace tavrin::sim
