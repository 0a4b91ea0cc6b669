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

// The routines of one sample depth, for the adjustment stages.
struct Form8 {
    using Table = ToneTable8;
    static Table contrast(int c, bool) { return contrastTable8(c); }
    static Table brightness(int b) { return brightnessTable8(b); }
    // A table that is an exact scaling (brightness alone, mostly) is applied by arithmetic,
    // where that is the faster way (pixels without a fourth byte).
    static std::optional<ScaleTable8> scaling(const ImageBuffer& o, const Table& t) {
        return o.bytesPerPixel() != 4 ? exactScaleOf(t.data()) : std::nullopt;
    }
    static bool lookup(ImageBuffer& o, const Table& t) {
        if (const std::optional<ScaleTable8> scale = scaling(o, t)) {
            return applyScale8(o.pixels(), o.stride(), o.width(), o.height(), o.bytesPerPixel(),
                               *scale);
        }
        return applyLookup8(o.pixels(), o.stride(), o.width(), o.height(), o.bytesPerPixel(),
                            t.data());
    }
    static bool hue(ImageBuffer& o, int hue, int saturation, const Table* then) {
        return hueSaturation8(o.pixels(), o.stride(), o.width(), o.height(), o.bytesPerPixel(), hue,
                              saturation, then != nullptr ? then->data() : nullptr);
    }
    // A following table that is an exact scaling (as most brightness tables are) runs as its
    // own vectorised pass, which costs less than looking up while sharpening.
    static bool sharpen(const ImageBuffer& src, ImageBuffer& o, int s, const Table* then) {
        const std::optional<ScaleTable8> scale = then != nullptr ? scaling(o, *then) : std::nullopt;
        const uint8_t* lookup = then != nullptr && !scale ? then->data() : nullptr;
        bool ok = sharpen8(src.pixels(), src.stride(), o.pixels(), o.stride(), o.width(),
                           o.height(), o.bytesPerPixel(), s, lookup);
        if (scale) {
            ok = applyScale8(o.pixels(), o.stride(), o.width(), o.height(), o.bytesPerPixel(),
                             *scale) &&
                 ok;
        }
        return ok;
    }
};

struct Form10 {
    using Table = ToneTable10;
    static Table contrast(int c, bool monochromeMosaic) {
        return contrastTable10(contrastValueFor10Bit(c, monochromeMosaic));
    }
    static Table brightness(int b) { return brightnessTable10(b); }
    static bool lookup(ImageBuffer& o, const Table& t) {
        return applyLookup10(o.pixels(), o.stride(), o.width(), o.height(), o.bytesPerPixel(),
                             t.data());
    }
    static bool hue(ImageBuffer& o, int hue, int saturation, const Table* then) {
        return hueSaturation10(o.pixels(), o.stride(), o.width(), o.height(), o.bytesPerPixel(),
                               hue, saturation, then != nullptr ? then->data() : nullptr);
    }
    static bool sharpen(const ImageBuffer& src, ImageBuffer& o, int s, const Table* then) {
        return sharpen10(src.pixels(), src.stride(), o.pixels(), o.stride(), o.width(), o.height(),
                         o.bytesPerPixel(), s, then != nullptr ? then->data() : nullptr);
    }
};

}  // namespace

template <>
const ToneTable8& FramePipeline::gamma<ToneTable8>(int value) {
    return gamma8(value);
}

template <>
const ToneTable10& FramePipeline::gamma<ToneTable10>(int value) {
    return gamma10(value);
}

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
    result.converted = adjustOutput(settings, *mode, images);
    return result;
}

bool FramePipeline::adjustOutput(const PipelineSettings& settings, ImageSet& images) {
    std::lock_guard<std::mutex> lock(mutex_);
    const ColourMode* mode = colourModeByIndex(settings.colourModeIndex);
    if (mode == nullptr) {
        return false;
    }
    const ImageBuffer& output = images.buffer(mode->output);
    if (output.empty() || output.bitsPerPixel() != mode->bitsPerPixel) {
        return false;
    }
    return adjustOutput(settings, *mode, images);
}

bool FramePipeline::adjustOutput(const PipelineSettings& settings, const ColourMode& mode,
                                 ImageSet& images) {
    ImageBuffer& output = images.buffer(mode.output);
    ImageBuffer& scratch = images.buffer(ImageSlot::Scratch);
    const bool hueOn = mode.hueSaturation && (settings.hue != 0 || settings.saturation != 0);
    switch (mode.adjustForm) {
        case SampleForm::Single8:
        case SampleForm::Channels8:
            return adjust<Form8>(settings, output, scratch, hueOn, false);
        case SampleForm::Single10:
        case SampleForm::Channels10:
            return adjust<Form10>(settings, output, scratch, hueOn,
                                  mode.adjustForm == SampleForm::Single10);
    }
    return false;
}

// Hue and saturation, gamma, contrast, sharpness and brightness, each skipped at its identity
// value. Table stages in a row are one table: gamma and contrast always, and brightness too
// when no sharpening sits between. That table is applied while the hue stage writes its
// pixels, or in a pass of its own without the hue stage; the brightness after sharpening is
// applied while the sharpening writes. The values are those of the stages one by one.
template <typename Form>
bool FramePipeline::adjust(const PipelineSettings& settings, ImageBuffer& output,
                           ImageBuffer& scratch, bool hueOn, bool monochromeMosaic) {
    using Table = typename Form::Table;
    const bool gammaOn = settings.gamma != kGammaIdentity;
    const bool contrastOn = settings.contrast != 0;
    const bool sharpnessOn = settings.sharpness != 0;
    const bool brightnessOn = settings.brightness != 0;

    Table tones = identityTable<Table>();
    bool tonesUsed = false;
    if (gammaOn) {
        tones = gamma<Table>(settings.gamma);
        tonesUsed = true;
    }
    if (contrastOn) {
        thenApply(tones, Form::contrast(settings.contrast, monochromeMosaic));
        tonesUsed = true;
    }
    if (brightnessOn && !sharpnessOn) {
        thenApply(tones, Form::brightness(settings.brightness));
        tonesUsed = true;
    }

    bool ok = true;
    if (hueOn) {
        ok = Form::hue(output, settings.hue, settings.saturation, tonesUsed ? &tones : nullptr);
    } else if (tonesUsed) {
        ok = Form::lookup(output, tones);
    }
    if (sharpnessOn) {
        const Table brightness = Form::brightness(settings.brightness);
        const Table* after = brightnessOn ? &brightness : nullptr;
        if (fitsAsCopy(scratch, output)) {
            std::memcpy(scratch.pixels(), output.pixels(), output.byteSize());
            ok = Form::sharpen(scratch, output, settings.sharpness, after) && ok;
        } else {
            // Without a source copy the sharpening cannot run; the brightness still does.
            ok = false;
            if (after != nullptr) {
                Form::lookup(output, *after);
            }
        }
    }
    return ok;
}

}  // namespace tavrin::imaging
