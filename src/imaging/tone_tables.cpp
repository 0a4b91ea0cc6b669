#include "imaging/tone_tables.h"

#include <algorithm>
#include <cmath>

namespace tavrin::imaging {

namespace {

// Fills table[0..maxValue] with the gamma curve.
//
// Entry i is the smallest k in [2, maxValue - 1] with log10(k - 1) <= m <= log10(k + 1), where
// m = L + gamma * (log10(i) - L) is the decimal logarithm of maxValue * (i / maxValue)^gamma;
// entry 0 is 0, a negative m gives 1 and no fitting k gives maxValue. Both conditions are
// monotonic in k (the first holds up to some k, the second from some k on), so the smallest
// fitting k is found by a binary search over the logarithms of the integers instead of a scan.
template <typename T, size_t N>
void fillGamma(int gamma, std::array<T, N>& table) {
    constexpr int maxValue = static_cast<int>(N) - 1;
    gamma = std::clamp(gamma, 0, 200);
    double exponent = gamma <= 100 ? gamma * 0.01 : 1.0 + (gamma - 100) * 0.1;
    exponent = std::clamp(exponent, 0.001, 99.999);

    // logs[k] = log10(k) for k = 1..maxValue; logs[0] is unused.
    std::array<double, N> logs{};
    for (int k = 1; k <= maxValue; ++k) {
        logs[k] = std::log10(static_cast<double>(k));
    }
    const double top = logs[maxValue];

    table[0] = 0;
    for (int i = 1; i <= maxValue; ++i) {
        const double m = top + exponent * (logs[i] - top);
        int entry = maxValue;
        if (m < 0.0) {
            entry = 1;
        } else {
            // First k >= 2 with m <= log10(k + 1): search k + 1 in [3, maxValue].
            const double* first = logs.data() + 3;
            const double* last = logs.data() + maxValue + 1;
            const double* found = std::lower_bound(first, last, m);
            if (found != last) {
                const int k = static_cast<int>(found - logs.data()) - 1;
                if (logs[k - 1] <= m) {
                    entry = k;
                }
            }
        }
        table[i] = static_cast<T>(entry);
    }
}

// Contrast entry i: 0 below c, maxValue above maxValue - c, else
// trunc((range / (2 * (range / 2 - c))) * (i - c)) with range = maxValue + 1.
template <typename T, size_t N>
void fillContrast(int c, std::array<T, N>& table) {
    constexpr int maxValue = static_cast<int>(N) - 1;
    constexpr int half = static_cast<int>(N) / 2;
    const double slope = static_cast<double>(N) / (2 * (half - c));
    for (int i = 0; i <= maxValue; ++i) {
        int entry;
        if (i < c) {
            entry = 0;
        } else if (i > maxValue - c) {
            entry = maxValue;
        } else {
            entry = static_cast<int>(slope * (i - c));
        }
        table[i] = static_cast<T>(std::clamp(entry, 0, maxValue));
    }
}

template <typename T, size_t N>
void fillBrightness(int b, std::array<T, N>& table) {
    constexpr int maxValue = static_cast<int>(N) - 1;
    b = std::clamp(b, -255, 255);
    double factor = 1.0;
    if (b > 0) {
        factor = 1.0 + b * (10.0 / 255.0);
    } else if (b < 0) {
        factor = 1.0 - std::abs(b) / 255.0;
    }
    for (int v = 0; v <= maxValue; ++v) {
        // The product stays below 11 * 1023, so the truncation cannot overflow.
        const int scaled = static_cast<int>(factor * v);
        table[v] = static_cast<T>(std::clamp(scaled, 0, maxValue));
    }
}

}  // namespace

ToneTable8 gammaTable8(int gamma) {
    ToneTable8 table;
    fillGamma(gamma, table);
    return table;
}

ToneTable10 gammaTable10(int gamma) {
    ToneTable10 table;
    fillGamma(gamma, table);
    return table;
}

ToneTable8 contrastTable8(int contrast) {
    ToneTable8 table;
    fillContrast(std::clamp(contrast, -127, 127), table);
    return table;
}

ToneTable10 contrastTable10(int scaledContrast) {
    ToneTable10 table;
    fillContrast(std::clamp(scaledContrast, -511, 511), table);
    return table;
}

int contrastValueFor10Bit(int contrast, bool monochromeMosaic) {
    const int c = std::clamp(contrast, -127, 127);
    return monochromeMosaic ? 4 * c : c;
}

ToneTable8 brightnessTable8(int brightness) {
    ToneTable8 table;
    fillBrightness(brightness, table);
    return table;
}

ToneTable10 brightnessTable10(int brightness) {
    ToneTable10 table;
    fillBrightness(brightness, table);
    return table;
}

}  // namespace tavrin::imaging
