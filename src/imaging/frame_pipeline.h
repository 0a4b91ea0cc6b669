// The frame pipeline: the fixed order of stages that turns the raw mosaic of a frame, once the
// capture loop has filled it, into the output image of the colour mode.
//
//   1. automatic iris            measures the raw image (every third frame)
//   2. vertical mirror           raw image flipped in place
//   3. gray mode (8 bits only)   1: gray gains (after the automatic gray gain);
//                                2: white balance, demosaic to 24 bits, luma back
//   4. demosaic (24 to 64 bits)  white balance, then raw image to output image
//   5. hue and saturation        24 to 64 bits, when hue != 0 or saturation != 0
//   6. gamma                     when gamma != 100
//   7. contrast                  when contrast != 0
//   8. sharpness                 when sharpness != 0, from a copy in the scratch image
//   9. brightness                when brightness != 0
//
// Stages 5 to 9 work in place on the output image. Consecutive table stages (gamma, contrast,
// and brightness when no sharpening sits between them) are composed into one table, which
// gives the same values as applying them one after the other.
//
// The pipeline takes the settings as a plain snapshot and returns what the automatic controls
// decided; storing new settings and writing the camera is the caller's.
#pragma once

#include <mutex>
#include <optional>

#include "imaging/auto_controls.h"
#include "imaging/gray_mode_routines.h"
#include "imaging/image_set.h"
#include "imaging/tone_tables.h"

namespace tavrin::imaging {

// Snapshot of the session settings that one frame uses. Values outside their ranges are
// clamped where a stage needs it; none can make a stage read or write outside its buffers.
struct PipelineSettings {
    int colourModeIndex = 2;  // 0..5 for 8, 16, 24, 32, 48, 64 bits per pixel
    int bayerMode = 1;        // 0..3
    bool mirrorVertical = false;

    int brightness = 0;  // -255..255
    int contrast = 0;    // -127..127
    int hue = 0;         // -360..360
    int saturation = 0;  // -255..255
    int sharpness = 0;   // 0..30
    int gamma = 100;     // 0..200
    ColourGains gains;   // percent, 0..800

    bool autoWhiteBalance = false;
    // The two one-shot flags: with both set, a white balance ends the automatic balance.
    bool whiteBalanceOnce1 = false;
    bool whiteBalanceOnce2 = false;

    int grayMode = 0;  // 0 mosaic unchanged, 1 gray gains and offsets, 2 luma
    GraySiteValues grayGains{128, 128, 128, 128};
    GraySiteValues grayOffsets{};
    int grayAutoCount = 0;  // 0 off, 1 once, -1 every frame (counts down)

    IrisInput iris;
};

struct PipelineResult {
    // False when the colour mode is unknown or its raw or output image is missing or does not
    // match (nothing was converted then; the iris decision still applies), or when a stage
    // could not run (sharpening without a scratch image of the output's format).
    bool converted = false;

    IrisDecision iris;

    // New red, green and blue gains from the automatic white balance; refresh a filter dialog.
    std::optional<ColourGains> whiteBalance;
    // The one-shot balance is done: clear the automatic flag and both one-shot flags.
    bool whiteBalanceRequestDone = false;

    // New gray gains from the automatic gray gain; refresh a filter dialog.
    std::optional<GraySiteValues> grayGains;
    // New gray auto count after the automatic gray gain ran.
    std::optional<int> grayAutoCount;
};

// One per session. It owns the state that lives across frames: the iris frame counter and the
// cached gamma tables. run() may be called from any thread; calls are serialised.
class FramePipeline {
  public:
    FramePipeline() = default;
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Runs the stages over the session's image buffers: the raw image of the colour mode is
    // read (and changed in place by the mirror and the gray modes), the output image written.
    PipelineResult run(const PipelineSettings& settings, ImageSet& images);

    // Stages 5 to 9 alone, on the output image as it is: what run() does after the demosaic.
    // False when the colour mode is unknown, its output image is missing, or a stage could not
    // run.
    bool adjustOutput(const PipelineSettings& settings, ImageSet& images);

  private:
    struct GammaCache {
        int gamma8 = -1;
        int gamma10 = -1;
        ToneTable8 table8{};
        ToneTable10 table10{};
    };

    const ToneTable8& gamma8(int gamma);
    const ToneTable10& gamma10(int gamma);
    template <typename Table>
    const Table& gamma(int value);
    bool adjustOutput(const PipelineSettings& settings, const ColourMode& mode, ImageSet& images);
    template <typename Form>
    bool adjust(const PipelineSettings& settings, ImageBuffer& output, ImageBuffer& scratch,
                bool hueOn, bool monochromeMosaic);

    std::mutex mutex_;
    AutoIris iris_;
    GammaCache gammaCache_;
};

}  // namespace tavrin::imaging
