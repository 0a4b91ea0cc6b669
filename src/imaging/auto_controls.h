// The three closed loops that measure the raw mosaic of a frame and correct the camera or the
// pipeline: the automatic iris (sensor gain or exposure towards a target brightness), the
// automatic white balance (red and blue gains of the demosaic) and the automatic gray gain
// (the four per-site gains of the monochrome "Bayer convert" mode).
//
// The functions here only measure and decide; they return plain values. Applying a decision
// (writing the sensor, storing settings, refreshing a dialog) is the caller's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "imaging/gray_mode_routines.h"

namespace tavrin::imaging {

// A raw mosaic as the loops read it: 1-byte samples, or 2-byte little-endian words holding
// 10-bit values. Rows are stride bytes apart; row 0 is the top of the picture.
struct RawView {
    const uint8_t* pixels = nullptr;
    size_t stride = 0;
    int width = 0;
    int height = 0;
    int bytesPerSample = 1;

    bool valid() const;
};

// ---- Automatic iris ---------------------------------------------------------------------

enum class IrisMode : int { Off = 0, Exposure = 1, Gain = 2 };

inline constexpr int kIrisWindowCount = 5;
using IrisWindowMeans = std::array<uint32_t, kIrisWindowCount>;

// Means of the five measuring windows (bottom left, top left, centre, bottom right, top right
// of the picture), each over whole samples with integer division, 0 for an empty window.
// 16-bit samples count as (v >> 2) & 255.
IrisWindowMeans irisWindowMeans(const RawView& raw);

// Correction factor from the window means: starts from window 0 (0.85 above 200, 0.9 above 160,
// 1.1 below 50, 1.05 below 100, else 1.0) and moves by -0.15, -0.1, +0.1 or +0.05 for each of
// windows 1 to 4 in the same bands, in double precision in that order.
double irisCorrection(const IrisWindowMeans& means);

// True when the factor lies outside (0.6, 1.2), i.e. the camera is to be corrected.
bool irisNeedsCorrection(double correction);

// New global gain: trunc(correction * gain); at least 4 when raising, else clamped to 0..1023.
int irisGain(double correction, int globalGain);
// New exposure setting (larger is shorter): trunc(exposure / correction) as a 16-bit value; at
// least 4 when lengthening, else clamped to 2..524.
int irisExposure(double correction, int exposure);

struct IrisInput {
    int mode = 0;                  // IrisMode value; anything else counts as off
    int globalGain = 0;            // current global gain setting
    int exposure = 0;              // current exposure setting
    bool deviceAvailable = false;  // the session has a device object to write to
};

struct IrisDecision {
    enum class Action {
        ReportOff,          // iris off: the caller reports "no error" for the frame
        ReportUnavailable,  // no raw image or no device: the caller reports a parameter error
        Wait,               // not a measuring frame
        Keep,               // measured, within the dead band
        SetGain,            // write value as the global gain
        SetExposure,        // write value as the exposure setting
    };
    Action action = Action::Wait;
    int value = 0;
    double correction = 1.0;  // the factor measured, 1.0 when nothing was measured
};

// The iris loop of one pipeline. It measures on every third frame it is asked about (the
// third, sixth, ... frame with the iris on), so a correction has settled before the next.
class AutoIris {
  public:
    IrisDecision step(const IrisInput& input, const RawView& raw);

  private:
    int counter_ = 0;
};

// ---- Automatic white balance -------------------------------------------------------------

struct ColourGains {
    int red = 100;
    int green = 100;
    int blue = 100;
    bool operator==(const ColourGains&) const = default;
};

inline constexpr int kMaxBalancedGain = 400;

// Gains (percent) that balance the blue and red sites to the green ones over the whole mosaic:
// 100 * G / B and 100 * G / R up to rounding, each at most 400; green 100. The mosaic sites
// follow the Bayer mode: phases (0, 0) and (1, 1) green, (0, 1) blue, (1, 0) red.
// Returns nothing when a site has no samples or a mean is 0: the caller keeps its gains.
std::optional<ColourGains> balanceWhite(const RawView& raw, int bayerMode);

// ---- Automatic gray gain -----------------------------------------------------------------

// Gray gains (1/128 units) that bring the Red, Green2 and Blue sites of an 8-bit mosaic to
// the mean of the Green1 site: trunc(mean(Green1) / mean(site) * 128), Green1 128. Samples
// equal to 0 or 255 are left out. A site without samples keeps its previous gain; without
// Green1 samples nothing can be measured and nothing is returned. The results are not
// range-checked (a dark site may get a gain above 255).
std::optional<GraySiteValues> balanceGray(const RawView& raw, int bayerMode,
                                          const GraySiteValues& previous);

}  // namespace tavrin::imaging
