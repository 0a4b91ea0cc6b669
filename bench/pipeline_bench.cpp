// Speed of the frame pipeline at the sensor size (656 x 494), stage by stage and whole, for
// every colour mode. Each mode's floor is a memcpy of its output frame, measured in the same
// run; where OpenCV is available its nearest equivalents are measured too (single-threaded,
// like the pipeline). After the runs the median CPU times (which a machine busy with other work
// disturbs less than wall time) are printed as ratios to the floor and, for the 24-bit stages,
// to OpenCV.
//
// Run: build/pipeline_bench   (add --benchmark_repetitions=N to change the sample count)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/auto_controls.h"
#include "imaging/colour_mode.h"
#include "imaging/demosaic.h"
#include "imaging/depth_conversions.h"
#include "imaging/frame_pipeline.h"
#include "imaging/gray_mode_routines.h"
#include "imaging/image_set.h"
#include "imaging/tone_tables.h"

#if defined(TAVRIN_BENCH_WITH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using namespace tavrin::imaging;

namespace {

constexpr int kWidth = 656;
constexpr int kHeight = 494;
// Indexed by colour mode: index 0 is 8 bits, 1 is 16, 2 is 24, and so on. Benchmark names and the
// ratio tables both use these prefixes.
constexpr int kModeBits[] = {8, 16, 24, 32, 48, 64};

// Settings with every adjustment on.
PipelineSettings allAdjustments(int index) {
    PipelineSettings s;
    s.colourModeIndex = index;
    s.hue = 30;
    s.saturation = 40;
    s.gamma = 80;
    s.contrast = 20;
    s.sharpness = 10;
    s.brightness = 20;
    return s;
}

// The session's image buffers for one colour mode, with a random raw frame demosaicked once.
struct Fixture {
    int index;
    ImageSet images;
    FramePipeline pipeline;

    // The fixture is sized for its mode; without buffers no stage can run, so it aborts. The raw
    // frame gets values 0..1023 when raw is 16 bits per pixel and 0..255 otherwise, from seed 1.
    // One default pipeline run then leaves a demosaicked output, so stages that read the output
    // (memcpy, adjustments) have real data before timing starts.
    explicit Fixture(int colourModeIndex) : index(colourModeIndex) {
        if (!images.prepare(index, kWidth, kHeight)) {
            std::fprintf(stderr, "cannot size the image buffers\n");
            std::abort();
        }
        ImageBuffer& r = raw();
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> v(0, r.bitsPerPixel() == 16 ? 1023 : 255);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (r.bitsPerPixel() == 16) {
                    const auto w = static_cast<uint16_t>(v(rng));
                    // memcpy writes the 16-bit word in host byte order without an aligned or typed
                    // store into the byte row.
                    std::memcpy(r.row(y) + 2 * x, &w, 2);
                } else {
                    r.row(y)[x] = static_cast<uint8_t>(v(rng));
                }
            }
        }
        PipelineSettings s;
        s.colourModeIndex = index;
        pipeline.run(s, images);
    }
    ImageBuffer& raw() { return *images.raw(index); }
    ImageBuffer& out() { return *images.output(index); }
    // True for indexes 1, 4 and 5, that is 16, 48 and 64 bits.
    bool tenBit() const { return index == 1 || index >= 4; }
};

// Builds each mode's fixture on first use and keeps it for the whole process. Setup therefore
// stays outside every timing loop, and all stages and repetitions of a mode share one frame. index
// must be 0..5.
Fixture& fixture(int index) {
    static std::unique_ptr<Fixture> fixtures[6];
    if (!fixtures[index]) {
        fixtures[index] = std::make_unique<Fixture>(index);
    }
    return *fixtures[index];
}

// Interior and then border, with default parameters, together form one complete demosaic into dst.
void demosaicInto(ImageBuffer& dst, ImageBuffer& raw, const ColourMode& mode) {
    const DemosaicParams params;
    dst.ApplyRoutine(mode.demosaicInterior, raw, nullptr, 0, 0, &params, nullptr);
    dst.ApplyRoutine(mode.demosaicBorder, raw, nullptr, 0, 0, &params, nullptr);
}

// One adjustment on, the others at their identity values.
void adjustOnly(Fixture& f, int PipelineSettings::*parameter, int value) {
    PipelineSettings s;
    s.colourModeIndex = f.index;
    // The member pointer sets just that one field; the other fields keep their defaults.
    s.*parameter = value;
    f.pipeline.adjustOutput(s, f.images);
}

using StageFn = void (*)(Fixture&);

// The three flags filter which modes a stage is registered for in registerOurs.
struct Stage {
    const char* name;
    StageFn run;
    bool colourOnly;                     // 24 to 64 bits
    bool grayOnly;                       // 8 bits
    bool previewConversionOnly = false;  // modes whose preview converts depth: 16, 32, 48, 64
};

// Order matters: Finalize prints rows in this order, and the "memcpy" entry is each mode's floor.
const Stage kStages[] = {
    {"memcpy",
     [](Fixture& f) {
         // Static, so the copy buffer is reused across iterations; resize allocates only when a
         // larger mode's output comes along.
         static std::vector<uint8_t> copy;
         copy.resize(f.out().byteSize());
         std::memcpy(copy.data(), f.out().pixels(), copy.size());
         benchmark::DoNotOptimize(copy.data());
     },
     false, false},
    {"pipeline_default",
     [](Fixture& f) {
         PipelineSettings s;
         s.colourModeIndex = f.index;
         f.pipeline.run(s, f.images);
     },
     false, false},
    {"pipeline_all", [](Fixture& f) { f.pipeline.run(allAdjustments(f.index), f.images); }, false,
     false},
    {"demosaic", [](Fixture& f) { demosaicInto(f.out(), f.raw(), *colourModeByIndex(f.index)); },
     true, false},
    // Each adjustment alone, as the pipeline runs it (tables built or taken from its cache).
    {"hue_saturation", [](Fixture& f) { adjustOnly(f, &PipelineSettings::hue, 30); }, true, false},
    {"gamma", [](Fixture& f) { adjustOnly(f, &PipelineSettings::gamma, 80); }, false, false},
    {"contrast", [](Fixture& f) { adjustOnly(f, &PipelineSettings::contrast, 20); }, false, false},
    {"sharpness", [](Fixture& f) { adjustOnly(f, &PipelineSettings::sharpness, 10); }, false,
     false},
    {"brightness", [](Fixture& f) { adjustOnly(f, &PipelineSettings::brightness, 20); }, false,
     false},
    {"adjustments",
     [](Fixture& f) {
         // Stages 5 to 9 with every one on, exactly as the pipeline runs them after its demosaic.
         f.pipeline.adjustOutput(allAdjustments(f.index), f.images);
     },
     false, false},
    {"white_balance",
     [](Fixture& f) {
         ImageBuffer& r = f.raw();
         const RawView view{r.pixels(), r.stride(), r.width(), r.height(), r.bytesPerPixel()};
         // The timed work is computing the value; DoNotOptimize keeps the unused result from being
         // discarded.
         benchmark::DoNotOptimize(balanceWhite(view, 1));
     },
     true, false},
    {"iris_windows",
     [](Fixture& f) {
         ImageBuffer& r = f.raw();
         const RawView view{r.pixels(), r.stride(), r.width(), r.height(), r.bytesPerPixel()};
         benchmark::DoNotOptimize(irisWindowMeans(view));
     },
     false, false},
    {"gray_gains",
     [](Fixture& f) {
         ImageBuffer& r = f.raw();
         GrayAdjustment a;
         a.gains = {150, 128, 120, 140};
         a.offsets = {3, 0, -2, 5};
         applyGrayGains(r.pixels(), r.stride(), r.width(), r.height(), a);
     },
     false, true},
    {"grayscale",
     [](Fixture& f) {
         // Demosaics into the 24-bit slot with mode 2's routines and then writes luma back into
         // the raw buffer. The timed cost is both steps, and each later iteration starts from the
         // previous luma, not the random frame.
         ImageBuffer& rgb = f.images.buffer(ImageSlot::Rgb24);
         demosaicInto(rgb, f.raw(), *colourModeByIndex(2));
         f.raw().ApplyRoutine(lumaFrom24, rgb, nullptr, 0, 0, nullptr, nullptr);
     },
     false, true},
    {"preview_conversion",
     [](Fixture& f) {
         // The depth conversion the preview runs on every frame before drawing it.
         const ColourMode& mode = *colourModeByIndex(f.index);
         // Converts from the mode's preview source slot into its preview picture slot.
         // previewConversionOnly keeps this from running where the routine is null.
         f.images.buffer(mode.previewPicture)
             .ApplyRoutine(mode.previewConversion, f.images.buffer(mode.previewSource), nullptr, 0,
                           0, nullptr, nullptr);
     },
     false, false, true},
};

void registerOurs() {
    for (int index = 0; index < 6; ++index) {
        for (const Stage& stage : kStages) {
            // For example, "demosaic" is colourOnly, so it is skipped at indexes 0 and 1 (8 and 16
            // bits); "gray_gains" registers only at index 0.
            if ((stage.colourOnly && index < 2) || (stage.grayOnly && index != 0) ||
                (stage.previewConversionOnly &&
                 colourModeByIndex(index)->previewConversion == nullptr)) {
                continue;
            }
            // For example, index 2 and "gamma" give "24/gamma", the key that Finalize later looks
            // up.
            const std::string name = std::to_string(kModeBits[index]) + "/" + stage.name;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [index, run = stage.run](benchmark::State& state) {
                                             // The fixture is built or fetched before the loop, so
                                             // its construction is never part of the measured
                                             // iterations.
                                             Fixture& f = fixture(index);
                                             for (auto _ : state) {
                                                 run(f);
                                                 benchmark::ClobberMemory();
                                             }
                                         });
        }
    }
}

#if defined(TAVRIN_BENCH_WITH_OPENCV)

struct OpenCvFrames {
    cv::Mat bayer, bgr, hsv, out, blurred, lut, hueSaturationLut;
    OpenCvFrames() {
        // One thread, to match the pipeline, so the timings compare single-core work.
        cv::setNumThreads(1);
        bayer.create(kHeight, kWidth, CV_8UC1);
        cv::randu(bayer, 0, 256);
        cv::cvtColor(bayer, bgr, cv::COLOR_BayerBG2BGR);
        lut.create(1, 256, CV_8UC1);
        // The same gamma value as the "gamma" stage, so opencv/lut applies a matching table.
        const ToneTable8 gamma = gammaTable8(80);
        for (int i = 0; i < 256; ++i) {
            lut.at<uint8_t>(0, i) = gamma[i];
        }
        // Per-channel table on H, S, V: hue turned (H is 0..179), saturation scaled, V kept.
        hueSaturationLut.create(1, 256, CV_8UC3);
        for (int i = 0; i < 256; ++i) {
            // H turns by 21 and wraps at 180 (for example, 170 becomes 11). S scales by 296/256
            // and saturates (200 becomes 231). V passes through.
            hueSaturationLut.at<cv::Vec3b>(0, i) =
                cv::Vec3b(static_cast<uint8_t>((i + 21) % 180),
                          cv::saturate_cast<uint8_t>(i * 296 / 256), static_cast<uint8_t>(i));
        }
    }
    // The nearest equivalent of a hue and saturation change: to HSV, both changed by one
    // table pass, and back.
    void hsvRoundTrip() {
        cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
        cv::LUT(hsv, hueSaturationLut, out);
        cv::cvtColor(out, hsv, cv::COLOR_HSV2BGR);
        // The round trip's BGR result lands in hsv, so the swap leaves it in out, where the
        // chained benchmarks read it.
        std::swap(hsv, out);
    }
    void unsharp() {
        cv::blur(bgr, blurred, cv::Size(4, 4));
        // 2·bgr − blur with a 4×4 box blur, saturated to 8 bits: the unsharp counterpart of the
        // sharpness stage.
        cv::addWeighted(bgr, 2.0, blurred, -1.0, 0.0, out);
    }
};

OpenCvFrames& cvFrames() {
    // Built once, on the first OpenCV benchmark, so setup stays out of the timed loops.
    static OpenCvFrames frames;
    return frames;
}

void registerOpenCv() {
    using Fn = void (*)(OpenCvFrames&);
    const std::pair<const char*, Fn> benches[] = {
        {"opencv/bayer_to_bgr",
         [](OpenCvFrames& c) { cv::cvtColor(c.bayer, c.out, cv::COLOR_BayerBG2BGR); }},
        {"opencv/lut", [](OpenCvFrames& c) { cv::LUT(c.bgr, c.lut, c.out); }},
        {"opencv/blur_add_weighted", [](OpenCvFrames& c) { c.unsharp(); }},
        {"opencv/convert_to", [](OpenCvFrames& c) { c.bgr.convertTo(c.out, -1, 1.2); }},
        {"opencv/hsv_round_trip", [](OpenCvFrames& c) { c.hsvRoundTrip(); }},
        {"opencv/adjustments",
         [](OpenCvFrames& c) {
             // Hue and saturation, then gamma and contrast (both as the one table), then
             // sharpening and brightness. This order mirrors the stages in "adjustments".
             c.hsvRoundTrip();
             cv::LUT(c.out, c.lut, c.bgr);
             cv::LUT(c.bgr, c.lut, c.out);
             cv::blur(c.out, c.blurred, cv::Size(4, 4));
             cv::addWeighted(c.out, 2.0, c.blurred, -1.0, 0.0, c.bgr);
             c.bgr.convertTo(c.out, -1, 1.2);
         }},
        {"opencv/chain",
         [](OpenCvFrames& c) {
             // The same chain with the Bayer conversion in front, as the counterpart of
             // pipeline_all.
             cv::cvtColor(c.bayer, c.bgr, cv::COLOR_BayerBG2BGR);
             c.hsvRoundTrip();
             cv::LUT(c.out, c.lut, c.bgr);
             cv::LUT(c.bgr, c.lut, c.out);
             cv::blur(c.out, c.blurred, cv::Size(4, 4));
             cv::addWeighted(c.out, 2.0, c.blurred, -1.0, 0.0, c.bgr);
             c.bgr.convertTo(c.out, -1, 1.2);
         }},
    };
    for (const auto& [name, fn] : benches) {
        benchmark::RegisterBenchmark(name, [fn = fn](benchmark::State& state) {
            OpenCvFrames& c = cvFrames();
            for (auto _ : state) {
                fn(c);
                benchmark::ClobberMemory();
            }
        });
    }
}

#endif

// Keeps the median of every benchmark and prints the ratio tables at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Keeps only median aggregates, keyed by function_name (for example "24/gamma"), which carries
    // no aggregate suffix. The unit comes from the last median seen.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = run.GetAdjustedCPUTime();
                unit_ = benchmark::GetTimeUnitString(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints a row only where both the stage median and its floor exist; stages filtered out for a
    // mode are simply not found.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nMedian CPU times (%s) and ratio to the memcpy of the same output frame\n",
                    unit_.c_str());
        for (int bits : kModeBits) {
            const std::string prefix = std::to_string(bits) + "/";
            // Without a memcpy median, every row of that mode is skipped.
            const double floor = value(prefix + "memcpy");
            for (const Stage& stage : kStages) {
                const double t = value(prefix + stage.name);
                if (t > 0 && floor > 0) {
                    // For example, a 1200 µs stage over a 100 µs floor prints "x 12.00".
                    std::printf("  %-26s %9.1f  x%6.2f\n", (prefix + stage.name).c_str(), t,
                                t / floor);
                }
            }
        }
        const std::pair<const char*, const char*> pairs[] = {
            {"24/demosaic", "opencv/bayer_to_bgr"},
            {"24/gamma", "opencv/lut"},
            {"24/contrast", "opencv/lut"},
            {"24/sharpness", "opencv/blur_add_weighted"},
            {"24/brightness", "opencv/convert_to"},
            {"24/hue_saturation", "opencv/hsv_round_trip"},
            {"24/adjustments", "opencv/adjustments"},
            {"24/pipeline_all", "opencv/chain"},
        };
        // The header prints only once a pair matches, so without OpenCV the second table does not
        // appear at all.
        bool header = false;
        for (const auto& [ours, theirs] : pairs) {
            const double a = value(ours);
            const double b = value(theirs);
            if (a > 0 && b > 0) {
                if (!header) {
                    std::printf("\nOurs over OpenCV's nearest equivalent (median CPU times, %s)\n",
                                unit_.c_str());
                    header = true;
                }
                std::printf("  %-20s %9.1f   %-26s %9.1f   %5.2f\n", ours, a, theirs, b, a / b);
            }
        }
    }

  private:
    // Returns 0 for a missing name, which every caller treats as absent.
    double value(const std::string& name) const {
        const auto it = medians_.find(name);
        return it == medians_.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> medians_;
    // Starts as "us", matching the default unit set in main.
    std::string unit_ = "us";
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::SetDefaultTimeUnit(benchmark::kMicrosecond);
    registerOurs();
#if defined(TAVRIN_BENCH_WITH_OPENCV)
    registerOpenCv();
#endif
    // Medians over repetitions unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=15";
    std::string minTime = "--benchmark_min_time=0.05";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    // The defaults go in right after the program name, so any flag the user passes comes later and
    // wins. The strings are locals of main and outlive the run.
    args.insert(args.begin() + 1, {repetitions.data(), minTime.data(), aggregates.data()});
    int count = static_cast<int>(args.size());
    // Initialize takes the count by pointer and may remove the flags it recognises.
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    // The reporter's Finalize runs at the end of this call and prints the ratio tables.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
