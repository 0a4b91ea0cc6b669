// The slider rows of the filter and analog pages: a label, a trackbar, an
// edit for the number and an up-down beside it, with the row's range. The
// templates place the rows; the pages set them up and follow them.
#pragma once

#include <array>
#include <cstdint>

#include "TavrinPlatform.h"
#include "settings/parameter_ranges.h"

namespace tavrin::dialogs {

struct SliderRow {
    const char* label;
    int trackbar;
    int edit;
    int upDown;
    short y;
    int minimum;
    int maximum;
    int ticFrequency;
};

// Image Filter page: brightness, contrast, hue, saturation, sharpness, red,
// green and blue gain, gamma.
inline constexpr std::array<SliderRow, 9> kImageRows{{
    {"&Brightness", 2001, 2002, 2004, 4, -255, 255, 64},
    {"&Contrast", 2011, 2012, 2014, 20, -127, 127, 32},
    {"&Hue", 2021, 2022, 2024, 35, -360, 360, 90},
    {"&Saturation", 2031, 2032, 2034, 50, -255, 255, 64},
    {"Shar&pness", 2041, 2042, 2044, 65, 0, 30, 4},
    {"&R Gain", 2051, 2052, 2054, 80, 0, 400, 32},
    {"&G Gain", 2061, 2062, 2063, 95, 0, 400, 32},
    {"&B Gain", 2071, 2072, 2073, 110, 0, 400, 32},
    {"&Gamma", 2081, 2082, 2084, 125, 0, 200, 32},
}};

// Gray Filter page: gains, then offsets, of the Red, Green1, Green2 and
// Blue sites.
inline constexpr std::array<SliderRow, 8> kGrayRows{{
    {"Red", 2100, 2101, 2102, 9, 0, 400, 32},
    {"Green1", 2103, 2104, 2105, 24, 0, 400, 32},
    {"Green2", 2106, 2107, 2108, 39, 0, 400, 32},
    {"Blue", 2109, 2110, 2111, 54, 0, 400, 32},
    {"Red", 2112, 2113, 2114, 81, -255, 255, 32},
    {"Green1", 2115, 2116, 2117, 96, -255, 255, 32},
    {"Green2", 2118, 2119, 2120, 111, -255, 255, 32},
    {"Blue", 2121, 2122, 2123, 126, -255, 255, 32},
}};

// Analog page: global gain, the four colour gains (locked), exposure. The
// rows sit higher in the Japanese page; y here is the English page's.
inline constexpr std::array<SliderRow, 6> kAnalogRows{{
    {"&Global Gain", 1014, 1015, 1038, 13, settings::kGlobalGainRange.min,
     settings::kGlobalGainRange.max,
     (settings::kGlobalGainRange.max - settings::kGlobalGainRange.min) / 8},
    {"&Color Gain G1", 1018, 1019, 1039, 35, 0, 0, 0},
    {"&Color Gain R", 1020, 1021, 1040, 50, 0, 0, 0},
    {"&Color Gain B", 1022, 1023, 1041, 65, 0, 0, 0},
    {"&Color Gain G2", 1024, 1025, 1042, 80, 0, 0, 0},
    {"&Exposure", 1026, 1027, 1043, 95, settings::kExposureRange.min, settings::kExposureRange.max,
     (settings::kExposureRange.max - settings::kExposureRange.min) / 8},
}};
inline constexpr std::array<short, 6> kAnalogRowsJapaneseY{10, 29, 44, 59, 74, 89};

// Sets up the row's trackbar and up-down with its range, shows value in all
// three controls and enables or disables them together.
void setUpSliderRow(HWND page, const SliderRow& row, int32_t value, bool enabled);

// Shows value on a trackbar and in its edit.
void showSliderValue(HWND page, int trackbar, int edit, int32_t value);

// The position of a trackbar of the page.
int32_t trackbarPosition(HWND page, int trackbar);

}  // namespace tavrin::dialogs
