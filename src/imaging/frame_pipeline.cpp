#include "imaging/frame_pipeline.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "imaging/colour_mode.h"
#include "imaging/demosaic.h"
#include "imaging/depth_conversions.h"
#include "imaging/hue_saturation.h"
#include "imaging/lookup_routines.h"
#include "imaging/row_operations.h"
#include "imaging/sharpen_routines.h"

namespace tavrin::imaging {

namespace {

RawView viewOf(const ImageBuffer& image) {
    RawView view;
    view.pixels = image.pixels();
    view.stride = image.stride();
    view.width = image.width();
    view.height = image.height();
    view.bytesPerSample = image.bytesPerPixel();
    return view;
}

bool sameFrame(const ImageBuffer& a, const ImageBuffer& b) {
    return !a.empty() && !b.empty() && a.width() == b.width() && a.height() == b.height();
}

// The sharpening source must be a copy of the whole output image.
bool fitsAsCopy(const ImageBuffer& scratch, const ImageBuffer& output) {
    return sameFrame(scratch, output) && scratch.stride() == output.stride() &&
           scratch.bitsPerPixel() == output.bitsPerPixel() && scratch.pixels() != output.pixels();
}

// Automatic white balance before a demosaic: the demosaic of this frame uses the new gains.
void balanceBeforeDemosaic(const PipelineSettings& settings, const RawView& raw, int bayerMode,
                           ColourGains& gains, PipelineResult& result) {
    if (!settings.autoWhiteBalance) {
        return;
    }
    const std::optional<ColourGains> balanced = balanceWhite(raw, bayerMode);
    if (!balanced) {
        // Nothing measurable (a black frame): keep the gains and any one-shot request armed.
        return;
    }
    gains = *balanced;
    result.whiteBalance = *balanced;
    result.whiteBalanceRequestDone = settings.whiteBalanceOnce1 && settings.whiteBalanceOnce2;
}

void demosaic(const ColourMode& mode, ImageBuffer& raw, ImageBuffer& target, int bayerMode,
              const ColourGains& gains) {
    DemosaicParams params;
    params.bayerMode = bayerMode;
    params.redGain = std::clamp(gains.red, 0, 800);
    params.greenGain = std::clamp(gains.green, 0, 800);
    params.blueGain = std::clamp(gains.blue, 0, 800);
    target.ApplyRoutine(mode.demosaicInterior, raw, nullptr, 0, 0, &params, nullptr);
    target.ApplyRoutine(mode.demosaicBorder, raw, nullptr, 0, 0, &params, nullptr);
}

template <typename Table>
Table identityTable() {
    Table table;
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<typename Table::value_type>(i);
    }
    return table;
}

// Composition of table stages: `combined` becomes `next` applied after `combined`.
template <typename Table>
void thenApply(Table& combined, const Table& next) {
    for (auto& value : combined) {
        value = next[value];
    }
}

}  // namespace

const ToneTable8& FramePipeline::gamma8(int gamma) {
    if (gammaCache_.gamma8 != gamma) {
        gammaCache_.table8 = gammaTable8(gamma);
        gammaCache_.gamma8 = gamma;
    }
    return gammaCache_.table8;
}

const ToneTable10& FramePipeline::gamma10(int gamma) {
    if (gammaCache_.gamma10 != gamma) {
        gammaCache_.table10 = gammaTable10(gamma);
        gammaCache_.gamma10 = gamma;
    }
    return gammaCache_.table10;
}

PipelineResult FramePipeline::run(const PipelineSettings& settings, ImageSet& images) {
    std::lock_guard<std::mutex> lock(mutex_);
    PipelineResult result;

    const ColourMode* mode = colourModeByIndex(settings.colourModeIndex);
    ImageBuffer* raw = mode != nullptr ? &images.buffer(mode->raw) : nullptr;
    RawView rawView;
    if (raw != nullptr && raw->bitsPerPixel() == mode->rawBits) {
        rawView = viewOf(*raw);
    }

    // 1. Automatic iris.
    result.iris = iris_.step(settings.iris, rawView);
    if (!rawView.valid()) {
        return result;
    }
    ImageBuffer& output = images.buffer(mode->output);
    if (!sameFrame(output, *raw) || output.bitsPerPixel() != mode->bitsPerPixel) {
        return result;
    }
    const int bayerMode = settings.bayerMode & 3;

    // 2. Vertical mirror.
    if (settings.mirrorVertical) {
        raw->ApplyRoutine(flipVertical, *raw, nullptr, 0, 0, nullptr, nullptr);
    }

    // 3. and 4. Gray mode, or white balance and demosaic.
    ColourGains gains = settings.gains;
    if (mode->grayMode) {
        if (settings.grayMode == 1) {
            GraySiteValues grayGains = settings.grayGains;
            if (settings.grayAutoCount != 0) {
                if (std::optional<GraySiteValues> measured =
                        balanceGray(rawView, bayerMode, grayGains)) {
                    grayGains = *measured;
                    result.grayGains = *measured;
                }
                // Counting down keeps "every frame" (-1) armed; stop short of overflowing.
                result.grayAutoCount =
                    settings.grayAutoCount == INT_MIN ? INT_MIN : settings.grayAutoCount - 1;
            }
            GrayAdjustment adjustment;
            adjustment.bayerMode = bayerMode;
            adjustment.gains = grayGains;
            adjustment.offsets = settings.grayOffsets;
            applyGrayGains(raw->pixels(), raw->stride(), raw->width(), raw->height(), adjustment);
        } else if (settings.grayMode == 2) {
            // Demosaic exactly as the 24-bit mode does, then the luma back into the raw image.
            ImageBuffer& rgb = images.buffer(ImageSlot::Rgb24);
            const ColourMode* colour = colourModeByIndex(2);
            if (!sameFrame(rgb, *raw) || rgb.bitsPerPixel() != 24) {
                return result;
            }
            balanceBeforeDemosaic(settings, rawView, bayerMode, gains, result);
            demosaic(*colour, *raw, rgb, bayerMode, gains);
            raw->ApplyRoutine(lumaFrom24, rgb, nullptr, 0, 0, nullptr, nullptr);
        }
    } else if (mode->demosaicInterior != nullptr) {
        balanceBeforeDemosaic(settings, rawView, bayerMode, gains, result);
        demosaic(*mode, *raw, output, bayerMode, gains);
    }

    // 5. to 9. Adjustments in place on the output image.
    ImageBuffer& scratch = images.buffer(ImageSlot::Scratch);
    const bool tenBit =
        mode->adjustForm == SampleForm::Single10 || mode->adjustForm == SampleForm::Channels10;
    if (mode->hueSaturation && (settings.hue != 0 || settings.saturation != 0)) {
        if (tenBit) {
            hueSaturation10(output.pixels(), output.stride(), output.width(), output.height(),
                            output.bytesPerPixel(), settings.hue, settings.saturation);
        } else {
            hueSaturation8(output.pixels(), output.stride(), output.width(), output.height(),
                           output.bytesPerPixel(), settings.hue, settings.saturation);
        }
    }
    result.converted =
        tenBit ? adjust10(settings, output, scratch, mode->adjustForm == SampleForm::Single10)
               : adjust8(settings, output, scratch);
    return result;
}

bool FramePipeline::adjust8(const PipelineSettings& settings, ImageBuffer& output,
                            ImageBuffer& scratch) {
    const bool gammaOn = settings.gamma != kGammaIdentity;
    const bool contrastOn = settings.contrast != 0;
    const bool sharpnessOn = settings.sharpness != 0;
    const bool brightnessOn = settings.brightness != 0;
    uint8_t* pixels = output.pixels();
    const size_t stride = output.stride();
    const int w = output.width();
    const int h = output.height();
    const int bpp = output.bytesPerPixel();

    // Gamma, contrast and (without sharpening in between) brightness as one table.
    ToneTable8 tones = identityTable<ToneTable8>();
    bool tonesUsed = false;
    if (gammaOn) {
        tones = gamma8(settings.gamma);
        tonesUsed = true;
    }
    if (contrastOn) {
        thenApply(tones, contrastTable8(settings.contrast));
        tonesUsed = true;
    }
    if (brightnessOn && !sharpnessOn) {
        thenApply(tones, brightnessTable8(settings.brightness));
        tonesUsed = true;
    }
    bool ok = true;
    if (tonesUsed) {
        ok = applyLookup8(pixels, stride, w, h, bpp, tones.data()) && ok;
    }
    if (sharpnessOn) {
        if (fitsAsCopy(scratch, output)) {
            std::memcpy(scratch.pixels(), pixels, output.byteSize());
            ok = sharpen8(scratch.pixels(), scratch.stride(), pixels, stride, w, h, bpp,
                          settings.sharpness) &&
                 ok;
        } else {
            ok = false;
        }
        if (brightnessOn) {
            const ToneTable8 brightness = brightnessTable8(settings.brightness);
            ok = applyLookup8(pixels, stride, w, h, bpp, brightness.data()) && ok;
        }
    }
    return ok;
}

bool FramePipeline::adjust10(const PipelineSettings& settings, ImageBuffer& output,
                             ImageBuffer& scratch, bool monochromeMosaic) {
    const bool gammaOn = settings.gamma != kGammaIdentity;
    const bool contrastOn = settings.contrast != 0;
    const bool sharpnessOn = settings.sharpness != 0;
    const bool brightnessOn = settings.brightness != 0;
    uint8_t* pixels = output.pixels();
    const size_t stride = output.stride();
    const int w = output.width();
    const int h = output.height();
    const int bpp = output.bytesPerPixel();

    ToneTable10 tones = identityTable<ToneTable10>();
    bool tonesUsed = false;
    if (gammaOn) {
        tones = gamma10(settings.gamma);
        tonesUsed = true;
    }
    if (contrastOn) {
        thenApply(tones,
                  contrastTable10(contrastValueFor10Bit(settings.contrast, monochromeMosaic)));
        tonesUsed = true;
    }
    if (brightnessOn && !sharpnessOn) {
        thenApply(tones, brightnessTable10(settings.brightness));
        tonesUsed = true;
    }
    bool ok = true;
    if (tonesUsed) {
        ok = applyLookup10(pixels, stride, w, h, bpp, tones.data()) && ok;
    }
    if (sharpnessOn) {
        if (fitsAsCopy(scratch, output)) {
            std::memcpy(scratch.pixels(), pixels, output.byteSize());
            ok = sharpen10(scratch.pixels(), scratch.stride(), pixels, stride, w, h, bpp,
                           settings.sharpness) &&
                 ok;
        } else {
            ok = false;
        }
        if (brightnessOn) {
            const ToneTable10 brightness = brightnessTable10(settings.brightness);
            ok = applyLookup10(pixels, stride, w, h, bpp, brightness.data()) && ok;
        }
    }
    return ok;
}

}  // namespace tavrin::imaging
