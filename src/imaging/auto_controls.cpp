/*
 * Measures the raw mosaic of a frame for three camera controls and returns plain decisions.
 * balanceWhite and balanceGray both reduce the mosaic to per-phase sums and counts, then take
 * ratios of site means against green. The iris path averages five fixed windows, folds their means
 * into one correction factor and maps it to a new gain or exposure. AutoIris::step adds a frame
 * counter so that only every third frame with the iris on is measured; counter_ is the only state
 * kept between calls.
 */
#include "imaging/auto_controls.h"

#include <algorithm>

#include "settings/parameter_ranges.h"

namespace tavrin::imaging {

// Requires 1- or 2-byte samples and a stride that covers at least width samples, so every reader
// below can index row[0..width) without further checks.
bool RawView::valid() const {
    return pixels != nullptr && width > 0 && height > 0 &&
           (bytesPerSample == 1 || bytesPerSample == 2) &&
           stride >= static_cast<size_t>(width) * static_cast<size_t>(bytesPerSample);
}

namespace {

// ---- Site sums ------------------------------------------------------------------------

// Sums and counts of the samples of each mosaic phase (p, q).
struct PhaseSums {
    uint64_t sum[2][2] = {};
    uint64_t count[2][2] = {};
};

// Every sample counts.
template <typename Sample>
PhaseSums sumAllPhases(const RawView& raw, int bayerMode) {
    // Bit 0 of bayerMode shifts the row phase and bit 1 the column phase. Even columns go to phase
    // columnPhase and odd ones to the other, so counts are fixed per row: width 5 gives 3 even and
    // 2 odd samples.
    PhaseSums sums;
    const int rowPhase = bayerMode & 1;
    const int columnPhase = (bayerMode >> 1) & 1;
    const uint64_t evenCount = static_cast<uint64_t>(raw.width + 1) / 2;
    const uint64_t oddCount = static_cast<uint64_t>(raw.width) / 2;
    for (int r = 0; r < raw.height; ++r) {
        const auto* row =
            reinterpret_cast<const Sample*>(raw.pixels + static_cast<size_t>(r) * raw.stride);
        uint32_t even = 0;
        uint32_t odd = 0;
        int x = 0;
        for (; x + 1 < raw.width; x += 2) {
            even += row[x];
            odd += row[x + 1];
        }
        if (x < raw.width) {
            even += row[x];
        }
        // Each row's two partial sums are added to the 64-bit totals of that row's phase.
        const int p = (r + rowPhase) & 1;
        sums.sum[p][columnPhase] += even;
        sums.count[p][columnPhase] += evenCount;
        sums.sum[p][columnPhase ^ 1] += odd;
        sums.count[p][columnPhase ^ 1] += oddCount;
    }
    return sums;
}

// 8-bit samples, leaving out 0 and 255 (dark and saturated samples say nothing of the gain).
PhaseSums sumUnclippedPhases(const RawView& raw, int bayerMode) {
    PhaseSums sums;
    const int rowPhase = bayerMode & 1;
    const int columnPhase = (bayerMode >> 1) & 1;
    for (int r = 0; r < raw.height; ++r) {
        const uint8_t* row = raw.pixels + static_cast<size_t>(r) * raw.stride;
        uint32_t sum[2] = {0, 0};
        uint32_t count[2] = {0, 0};
        for (int x = 0; x < raw.width; ++x) {
            const uint32_t v = row[x];
            // Unsigned wrap makes this one comparison: v = 0 becomes 0xFFFFFFFF and v = 255
            // becomes 254, both rejected, while 1 to 254 are counted. Multiplying by counted keeps
            // the loop free of branches.
            const uint32_t counted = (v - 1u) < 254u ? 1u : 0u;
            sum[x & 1] += v * counted;
            count[x & 1] += counted;
        }
        const int p = (r + rowPhase) & 1;
        for (int parity = 0; parity < 2; ++parity) {
            sums.sum[p][columnPhase ^ parity] += sum[parity];
            sums.count[p][columnPhase ^ parity] += count[parity];
        }
    }
    return sums;
}

double mean(uint64_t sum, uint64_t count) {
    return static_cast<double>(sum) / static_cast<double>(count);
}

// ---- Iris -------------------------------------------------------------------------------

struct Window {
    // Windows are fixed fractions of the picture, so their pixel bounds scale with the frame size.
    double x0, x1, y0, y1;  // fractions of the width and height, y counted from the bottom
};

constexpr Window kIrisWindows[kIrisWindowCount] = {
    {0.1, 0.2, 0.1, 0.2},      // bottom left
    {0.1, 0.2, 0.8, 0.9},      // top left
    {0.45, 0.55, 0.45, 0.55},  // centre
    {0.8, 0.9, 0.1, 0.2},      // bottom right
    {0.8, 0.9, 0.8, 0.9},      // top right
};

template <typename Sample>
uint32_t windowMean(const RawView& raw, const Window& window) {
    const int w = raw.width;
    const int h = raw.height;
    const int left = static_cast<int>(window.x0 * w);
    const int right = static_cast<int>(window.x1 * w);
    // Converts the bottom-based fractions to top-based rows. With h = 100 and the top-left window
    // (0.8, 0.9), top = 10 and bottom = 20, so rows 10 to 19 are read, near the top because row 0
    // is the top.
    const int top = h - static_cast<int>(window.y1 * h);
    const int bottom = h - static_cast<int>(window.y0 * h);
    uint64_t sum = 0;
    for (int r = top; r < bottom; ++r) {
        const auto* row =
            reinterpret_cast<const Sample*>(raw.pixels + static_cast<size_t>(r) * raw.stride);
        uint32_t rowSum = 0;
        for (int x = left; x < right; ++x) {
            if constexpr (sizeof(Sample) == 1) {
                rowSum += row[x];
            } else {
                // Drops the two low bits of the 10-bit value, so both sample sizes are judged on
                // the same 0..255 scale as the band limits.
                rowSum += (row[x] >> 2) & 255u;
            }
        }
        sum += rowSum;
    }
    const uint64_t count = static_cast<uint64_t>(std::max(0, right - left)) *
                           static_cast<uint64_t>(std::max(0, bottom - top));
    // A picture too small for a window gives it no columns or rows; its mean is then 0, which
    // counts as dark.
    return count == 0 ? 0u : static_cast<uint32_t>(sum / count);
}

// Window 0 sets the starting factor, windows 1 to 4 move it.
double startFactor(uint32_t m) {
    // Bands are tested from the brightest down, so a mean of 210 takes 0.85 and never 0.9.
    if (m > 200) {
        return 0.85;
    }
    if (m > 160) {
        return 0.9;
    }
    if (m < 50) {
        return 1.1;
    }
    if (m < 100) {
        return 1.05;
    }
    return 1.0;
}

double adjustFactor(double e, uint32_t m) {
    if (m > 200) {
        return e - 0.15;
    }
    if (m > 160) {
        return e - 0.1;
    }
    if (m < 50) {
        return e + 0.1;
    }
    if (m < 100) {
        return e + 0.05;
    }
    return e;
}

}  // namespace

IrisWindowMeans irisWindowMeans(const RawView& raw) {
    IrisWindowMeans means{};
    if (!raw.valid()) {
        return means;
    }
    for (int i = 0; i < kIrisWindowCount; ++i) {
        means[i] = raw.bytesPerSample == 1 ? windowMean<uint8_t>(raw, kIrisWindows[i])
                                           : windowMean<uint16_t>(raw, kIrisWindows[i]);
    }
    return means;
}

double irisCorrection(const IrisWindowMeans& means) {
    double e = startFactor(means[0]);
    for (int i = 1; i < kIrisWindowCount; ++i) {
        e = adjustFactor(e, means[i]);
    }
    return e;
}

bool irisNeedsCorrection(double correction) {
    // The bounds are excluded: a factor of exactly 0.6 or 1.2 asks for a correction.
    return !(correction > 0.6 && correction < 1.2);
}

int irisGain(double correction, int globalGain) {
    // |correction| <= 1.5 and the gain is an int, so the product fits 64 bits.
    const int64_t v = static_cast<int64_t>(correction * globalGain);
    // When raising a small gain, truncation alone could stall it: correction 1.1 on gain 3 gives
    // 3, so the result is lifted to 4.
    if (correction > 1.0 && v <= 4) {
        return 4;
    }
    return static_cast<int>(
        std::clamp<int64_t>(v, settings::kGlobalGainRange.min, settings::kGlobalGainRange.max));
}

int irisExposure(double correction, int exposure) {
    // correction >= 0.25, so the quotient fits 64 bits; the setting is then a 16-bit word.
    const int64_t quotient = static_cast<int64_t>(exposure / correction);
    // Keeps only the low 16 bits of the quotient before clamping. Example: exposure 100 with
    // correction 0.85 gives 117.
    const int v = static_cast<uint16_t>(static_cast<uint64_t>(quotient) & 0xFFFFu);
    if (correction > 1.0 && v <= 4) {
        return 4;
    }
    return std::clamp(v, settings::kExposureRange.min, settings::kExposureRange.max);
}

IrisDecision AutoIris::step(const IrisInput& input, const RawView& raw) {
    IrisDecision decision;
    if (input.mode != static_cast<int>(IrisMode::Exposure) &&
        input.mode != static_cast<int>(IrisMode::Gain)) {
        decision.action = IrisDecision::Action::ReportOff;
        return decision;
    }
    if (!raw.valid() || !input.deviceAvailable) {
        decision.action = IrisDecision::Action::ReportUnavailable;
        return decision;
    }
    // counter_ starts at 0, so calls go -1 (reset to 2, Wait), 1 (Wait), 0 (measure), and so on.
    // Frames that return ReportOff or ReportUnavailable leave the counter untouched.
    --counter_;
    if (counter_ < 0) {
        counter_ = 2;
        return decision;
    }
    if (counter_ != 0) {
        return decision;
    }

    decision.correction = irisCorrection(irisWindowMeans(raw));
    if (!irisNeedsCorrection(decision.correction)) {
        decision.action = IrisDecision::Action::Keep;
        return decision;
    }
    if (input.mode == static_cast<int>(IrisMode::Gain)) {
        decision.action = IrisDecision::Action::SetGain;
        decision.value = irisGain(decision.correction, input.globalGain);
    } else {
        decision.action = IrisDecision::Action::SetExposure;
        decision.value = irisExposure(decision.correction, input.exposure);
    }
    return decision;
}

std::optional<ColourGains> balanceWhite(const RawView& raw, int bayerMode) {
    if (!raw.valid()) {
        return std::nullopt;
    }
    const PhaseSums s = raw.bytesPerSample == 1 ? sumAllPhases<uint8_t>(raw, bayerMode)
                                                : sumAllPhases<uint16_t>(raw, bayerMode);
    // Green is phases (0, 0) and (1, 1), blue (0, 1) and red (1, 0), after the Bayer-mode shifts.
    const uint64_t greenSum = s.sum[0][0] + s.sum[1][1];
    const uint64_t greenCount = s.count[0][0] + s.count[1][1];
    const uint64_t blueSum = s.sum[0][1];
    const uint64_t blueCount = s.count[0][1];
    const uint64_t redSum = s.sum[1][0];
    const uint64_t redCount = s.count[1][0];
    if (greenSum == 0 || blueSum == 0 || redSum == 0) {
        // Also covers a site without samples: its sum is 0 too.
        return std::nullopt;
    }
    const double g = mean(greenSum, greenCount);
    const double b = mean(blueSum, blueCount);
    const double r = mean(redSum, redCount);
    constexpr double kThird = 0.3333333333333333;
    const double total = (g + r) + b;
    // k equals 3g / total, so blue reduces to 100 g / b and red to 100 g / r. Example: g = 100, b
    // = 50, r = 80 gives blue 200 and red about 125; truncation of the double product may yield
    // 124.
    const double k = 1.0 / ((total / g) * kThird);
    // Each ratio is at most 1023 * 3 * 100, so the truncations cannot overflow.
    const int blue = static_cast<int>(k * (total / b) * kThird * 100.0);
    const int red = static_cast<int>(k * (total / r) * kThird * 100.0);
    return ColourGains{std::min(red, kMaxBalancedGain), 100, std::min(blue, kMaxBalancedGain)};
}

std::optional<GraySiteValues> balanceGray(const RawView& raw, int bayerMode,
                                          const GraySiteValues& previous) {
    if (!raw.valid() || raw.bytesPerSample != 1) {
        return std::nullopt;
    }
    const PhaseSums s = sumUnclippedPhases(raw, bayerMode);
    // Gray site naming: Green1 (0, 0), Red (0, 1), Blue (1, 0), Green2 (1, 1).
    if (s.count[0][0] == 0) {
        return std::nullopt;
    }
    const double green1 = mean(s.sum[0][0], s.count[0][0]);
    // Every counted sample is at least 1, so a site with samples has a mean of at least 1.
    auto gainFor = [&](int p, int q, int kept) {
        if (s.count[p][q] == 0) {
            return kept;
        }
        // Example: a Green1 mean of 120 and a site mean of 100 give trunc(1.2 * 128) = 153.
        return static_cast<int>(green1 / mean(s.sum[p][q], s.count[p][q]) * 128.0);
    };
    GraySiteValues gains;
    gains.red = gainFor(0, 1, previous.red);
    gains.green1 = 128;
    gains.green2 = gainFor(1, 1, previous.green2);
    gains.blue = gainFor(1, 0, previous.blue);
    return gains;
}

}  // namespace tavrin::imaging
