// What the simulated camera's frames show: the mosaic phase, brightness
// against gain and exposure, the still and moving scenes, and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "sim/camera_registration.h"
#include "sim/mailbox_io.h"
#include "sim/simulated_camera.h"

namespace tavrin::sim {
namespace {

using testing::quickOptions;
using testing::readFrame;
using testing::sampleAt;
using testing::writeSensorWord;
using Pacing = SimulatedCamera::Pacing;

// These tests check what the simulated camera renders into its frames, reading samples from single
// frames through shared helpers. takeFrame completes one frame and reads it back, so each call
// yields the next frame; channelOf gives the colour each RGGB site passes, and the tests compare
// samples against it. Brightness tests compare a camera with changed settings against an untouched
// still-scene camera built the same way, so only those settings can explain a difference. The
// PictureFiles fixture writes PNG and JPEG files into a per-process temporary directory, removes
// it after each test, and builds picture-scene cameras from those files. The environment tests set
// variables, read optionsFromEnvironment, and clear each variable before returning.
std::vector<uint8_t> takeFrame(SimulatedCamera& camera) {
    camera.completeFrames();
    return readFrame(camera);
}

// Colour seen by the site at (r, x) of an RGGB mosaic: 0 red, 1 green, 2 blue.
int channelOf(int r, int x) {
    if (r % 2 == 0 && x % 2 == 0) {
        return 0;
    }
    // Worked: (0,0) is red, (0,1) and (1,0) are green, and (1,1) is blue; the pattern repeats
    // every two rows and two columns.
    return r % 2 == 1 && x % 2 == 1 ? 2 : 1;
}

TEST(SimulatedCameraScene, ColourBarsLieOnAnRggbMosaic) {
    // Default Bayer mode 1 reads rows "R G" / "G B" from row 0, column 0:
    // each primary bar must light exactly the sites of its own colour.
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    const std::vector<uint8_t> frame = takeFrame(camera);
    struct Bar {
        const char* name;
        int column;  // middle of the bar
        std::array<bool, 3> lit;
    };
    const Bar bars[] = {
        {"white", 41, {true, true, true}},    {"yellow", 123, {true, true, false}},
        {"green", 287, {false, true, false}}, {"red", 451, {true, false, false}},
        {"blue", 533, {false, false, true}},
    };
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.name);
        // Four rows by four columns from the middle of each bar cover every row and column parity,
        // so every site colour is checked; the threshold of 100 separates lit sites from dark
        // ones.
        for (int r = 100; r < 104; ++r) {
            for (int x = bar.column; x < bar.column + 4; ++x) {
                const bool lit = sampleAt(frame, r, x) > 100;
                EXPECT_EQ(lit, bar.lit[channelOf(r, x)]) << "row " << r << " column " << x;
            }
        }
    }
}

TEST(SimulatedCameraScene, StillFramesAreIdentical) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    const std::vector<uint8_t> first = takeFrame(camera);
    camera.completeFrames(5);
    // Five more completed frames must leave the still picture unchanged; the next check rules out
    // two empty frames comparing equal.
    EXPECT_EQ(readFrame(camera), first);
    EXPECT_NE(first, std::vector<uint8_t>(kFrameReadLength, 0));
}

TEST(SimulatedCameraScene, MovingFramesChangeAndCarryTheirNumber) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Moving, Pacing::Manual));
    const std::vector<uint8_t> first = takeFrame(camera);
    const std::vector<uint8_t> second = takeFrame(camera);
    // Each completed frame carries its own count, starting at 1 for the first.
    EXPECT_EQ(sequenceNumberInFrame(first.data(), kLinePitch), 1u);
    EXPECT_EQ(sequenceNumberInFrame(second.data(), kLinePitch), 2u);

    // Apart from noise, frames differ where the disc moved: count samples that
    // changed by more than the noise can explain.
    int moved = 0;
    for (int r = 0; r < kSensorHeight - 1; ++r) {
        for (int x = 0; x < kSensorWidth; ++x) {
            // A change of more than 8 levels counts as motion, and more than 100 such samples must
            // appear across the frame.
            moved += std::abs(sampleAt(first, r, x) - sampleAt(second, r, x)) > 8;
        }
    }
    EXPECT_GT(moved, 100);

    // The noise is mild: the moving frame stays within a few levels of the
    // still scene away from the disc (the top-right bar region, which the
    // disc of frame 1 does not reach).
    SimulatedCamera still(quickOptions(Scene::Kind::Still, Pacing::Manual));
    const std::vector<uint8_t> reference = takeFrame(still);
    int noisy = 0;
    // Rows 200 to 289, from column 400 to the right edge, are compared with a still frame. Every
    // sample must be within 2 levels, and at least one must differ, showing noise that is present
    // but small.
    for (int r = 200; r < 290; ++r) {
        for (int x = 400; x < kSensorWidth; ++x) {
            const int difference = std::abs(sampleAt(first, r, x) - sampleAt(reference, r, x));
            ASSERT_LE(difference, 2) << "row " << r << " column " << x;
            noisy += difference != 0;
        }
    }
    EXPECT_GT(noisy, 0) << "the moving scene has sensor noise";
}

TEST(SimulatedCameraScene, BrightnessFollowsGainAndExposureAndSaturates) {
    SimulatedCamera unity(quickOptions(Scene::Kind::Still, Pacing::Manual));
    const std::vector<uint8_t> reference = takeFrame(unity);

    struct Case {
        uint16_t gain;
        uint16_t exposure;
        double factor;
    };
    // The factors fit gain/100 times (525 − exposure)/522, clipped at zero. Exposure 3 gives 1,
    // 264 gives 261/522, 524 gives 1/522 and 600 gives nothing; gain 300 with exposure 264 gives 3
    // × 0.5 = 1.5.
    const Case cases[] = {
        {100, 3, 1.0},                                     // unity
        {200, 3, 2.0},                                     // bars at 192 saturate
        {50, 3, 0.5},          {100, 264, 261.0 / 522.0},  // half the exposure lines
        {300, 264, 1.5},       {1023, 3, 10.23},
        {100, 524, 1.0 / 522}, {100, 600, 0.0},  // no exposure line left
        {0, 3, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "gain " << c.gain << " exposure " << c.exposure);
        SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
        writeSensorWord(camera, kGlobalGainRegister, c.gain);
        writeSensorWord(camera, kExposureRegister, c.exposure);
        const std::vector<uint8_t> frame = takeFrame(camera);
        // Stepping every third row and fifth column keeps the check quick while still hitting both
        // row parities and both column parities, and so all four mosaic phases.
        for (int r = 0; r < kSensorHeight; r += 3) {
            for (int x = 0; x < kSensorWidth; x += 5) {
                // Expected values are capped at 255, so large factors saturate bright samples; the
                // half-level tolerance allows rounding to the nearest integer.
                const double expected = std::min(255.0, sampleAt(reference, r, x) * c.factor);
                ASSERT_NEAR(sampleAt(frame, r, x), expected, 0.5 + 1e-9)
                    << "row " << r << " column " << x;
            }
        }
    }
}

TEST(SimulatedCameraScene, NewSensorWordsApplyFromTheNextCompletedFrame) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    const std::vector<uint8_t> unity = takeFrame(camera);

    // This frame completes under the old gain. The write after it must affect only the frame
    // completed next, so the read that follows still returns the unity picture.
    camera.completeFrames();
    writeSensorWord(camera, kGlobalGainRegister, 50);
    EXPECT_EQ(readFrame(camera), unity) << "completed before the write";

    const std::vector<uint8_t> darker = takeFrame(camera);
    // Halving rounds .5 up: a unity sample of 191 must read 96, and one of 192 also reads 96.
    EXPECT_EQ(sampleAt(darker, 100, 41), (sampleAt(unity, 100, 41) + 1) / 2);
}

// --- Pictures ---

class PictureFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time from sharing a
        // directory.
        directory_ = std::filesystem::temp_directory_path() /
                     ("tavrin_sim_pictures_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
    }
    // Removing the whole tree after each test leaves no picture behind for the next test.
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::string path(const std::string& name) const { return (directory_ / name).string(); }

    // width x height RGB picture whose pixel (column, row) is colour(column, row).
    template <typename Colour>
    static std::vector<uint8_t> makeRgb(int width, int height, Colour colour) {
        // Pixels are stored row by row at three bytes each, so pixel (column, row) starts at (row
        // × width + column) × 3; for width 8, pixel (2, 1) starts at byte 30.
        std::vector<uint8_t> rgb(size_t(width) * height * 3);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const std::array<uint8_t, 3> c = colour(column, row);
                std::copy(c.begin(), c.end(), rgb.begin() + (size_t(row) * width + column) * 3);
            }
        }
        return rgb;
    }

    std::string writePng(const std::string& name, int width, int height,
                         const std::vector<uint8_t>& rgb) const {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = PNG_FORMAT_RGB;
        const std::string file = path(name);
        // A row stride of 0 lets libpng derive the stride from the width and format, which matches
        // the tightly packed buffer from makeRgb.
        EXPECT_NE(png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr), 0);
        return file;
    }

    std::string writeJpeg(const std::string& name, int width, int height,
                          const std::vector<uint8_t>& rgb) const {
        const std::string file = path(name);
        FILE* out = std::fopen(file.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, out);
        info.image_width = width;
        info.image_height = height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        // Quality 95 keeps the lossy error small, which is why the JPEG case allows a tolerance of
        // only a few levels.
        jpeg_set_quality(&info, 95, TRUE);
        jpeg_start_compress(&info, TRUE);
        // Scanlines are written one at a time, each starting width × 3 bytes after the last; the
        // const_cast is needed because JSAMPROW is a non-const pointer type.
        while (info.next_scanline < info.image_height) {
            JSAMPROW row =
                const_cast<uint8_t*>(rgb.data()) + size_t(info.next_scanline) * width * 3;
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(out);
        return file;
    }

    static std::vector<uint8_t> pictureFrame(const std::string& file) {
        SimulatedCamera::Options options = quickOptions(Scene::Kind::Picture, Pacing::Manual);
        options.picturePath = file;
        SimulatedCamera camera(options);
        // An empty error together with the Picture kind confirms the file was loaded and not
        // replaced by the fallback still scene.
        EXPECT_EQ(camera.sceneError(), "");
        EXPECT_EQ(camera.sceneKind(), Scene::Kind::Picture);
        return takeFrame(camera);
    }

    std::filesystem::path directory_;
};

TEST_F(PictureFiles, UniformPictureGivesEachSiteItsOwnChannel) {
    const std::array<uint8_t, 3> colour = {200, 100, 50};
    const auto rgb = makeRgb(8, 6, [&](int, int) { return colour; });
    struct Case {
        const char* name;
        std::string file;
        int tolerance;
    };
    // PNG is lossless, so samples must match exactly; JPEG may drift by up to 3 levels.
    const Case cases[] = {
        {"png", writePng("uniform.png", 8, 6, rgb), 0},
        {"jpeg", writeJpeg("uniform.jpg", 8, 6, rgb), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> frame = pictureFrame(c.file);
        for (int r = 0; r < kSensorHeight; r += 7) {
            for (int x = 0; x < kSensorWidth; x += 3) {
                // Each site takes only its own channel of the uniform colour: red sites read 200,
                // green 100 and blue 50.
                ASSERT_NEAR(sampleAt(frame, r, x), colour[channelOf(r, x)], c.tolerance)
                    << "row " << r << " column " << x;
            }
        }
    }
}

TEST_F(PictureFiles, WidePictureIsScaledToCoverAndCentreCropped) {
    // 100 x 50, red on the left half and blue on the right: scaled by 9.88 to
    // 988 x 494 and cropped to the middle 656 columns, the edge between the
    // halves lands at column 328.
    const auto rgb = makeRgb(100, 50, [](int column, int) {
        return column < 50 ? std::array<uint8_t, 3>{255, 0, 0} : std::array<uint8_t, 3>{0, 0, 255};
    });
    const std::vector<uint8_t> frame = pictureFrame(writePng("wide.png", 100, 50, rgb));
    // Fitting 50 rows into 494 scales by 9.88, so the halves meet at scaled column 494. The crop
    // drops (988 − 656)/2 = 166 columns from the left, which puts the edge at 328. Even rows with
    // even columns are red sites; the odd row below with odd columns gives blue sites. Columns
    // 315, 316, 340 and 341 lie about 12 columns either side of the edge.
    for (int r : {0, 246, 492}) {
        EXPECT_EQ(sampleAt(frame, r, 0), 255) << "red site, left edge, row " << r;
        EXPECT_EQ(sampleAt(frame, r, 316), 255) << "red site left of the edge, row " << r;
        EXPECT_EQ(sampleAt(frame, r, 340), 0) << "red site right of the edge, row " << r;
        EXPECT_EQ(sampleAt(frame, r + 1, 341), 255) << "blue site right of the edge, row " << r;
        EXPECT_EQ(sampleAt(frame, r + 1, 315), 0) << "blue site left of the edge, row " << r;
    }
}

TEST_F(PictureFiles, UnreadablePictureFallsBackToTheStillScene) {
    FILE* text = std::fopen(path("notes.png").c_str(), "wb");
    ASSERT_NE(text, nullptr);
    std::fputs("not a picture at all", text);
    std::fclose(text);
    FILE* truncated = std::fopen(path("truncated.png").c_str(), "wb");
    ASSERT_NE(truncated, nullptr);
    // This file holds only the eight-byte PNG signature, so it looks like a PNG but contains no
    // image data.
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::fwrite(signature, 1, sizeof signature, truncated);
    std::fclose(truncated);

    SimulatedCamera still(quickOptions(Scene::Kind::Still, Pacing::Manual));
    const std::vector<uint8_t> reference = takeFrame(still);
    // A missing file, a text file and a signature-only file must each record an error, fall back
    // to the still scene and render exactly the still frame.
    for (const std::string& file :
         {path("missing.png"), path("notes.png"), path("truncated.png")}) {
        SCOPED_TRACE(file);
        SimulatedCamera::Options options = quickOptions(Scene::Kind::Picture, Pacing::Manual);
        options.picturePath = file;
        SimulatedCamera camera(options);
        EXPECT_NE(camera.sceneError(), "");
        EXPECT_EQ(camera.sceneKind(), Scene::Kind::Still);
        EXPECT_EQ(takeFrame(camera), reference);
    }
}

// A JPEG cut short decodes with libjpeg's warnings; whatever the camera
// makes of it, the warnings stay out of the application's terminal.
TEST_F(PictureFiles, DamagedJpegPrintsNothing) {
    const auto rgb = makeRgb(64, 48, [](int column, int row) {
        return std::array<uint8_t, 3>{uint8_t(column * 4), uint8_t(row * 5), 90};
    });
    const std::string file = writeJpeg("cut.jpg", 64, 48, rgb);
    // Halving the file size cuts the compressed data partway through.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);

    SimulatedCamera::Options options = quickOptions(Scene::Kind::Picture, Pacing::Manual);
    options.picturePath = file;
    ::testing::internal::CaptureStderr();
    // Capture starts before construction and covers the first frame, so warnings from either
    // loading or rendering would show up.
    SimulatedCamera camera(options);
    takeFrame(camera);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(SimulatedCameraEnvironment, SceneVariableChoosesTheScene) {
    struct Case {
        const char* value;  // nullptr: unset
        Scene::Kind scene;
        const char* picturePath;
    };
    // Unset and empty both give the moving scene. A value that is neither scene word, here a path,
    // selects the picture scene and is kept as the picture path unchanged.
    const Case cases[] = {
        {nullptr, Scene::Kind::Moving, ""},
        {"", Scene::Kind::Moving, ""},
        {"moving", Scene::Kind::Moving, ""},
        {"still", Scene::Kind::Still, ""},
        {"/pictures/bench.png", Scene::Kind::Picture, "/pictures/bench.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        if (c.value != nullptr) {
            ::setenv("TAVRIN_SIM_SCENE", c.value, 1);
        } else {
            ::unsetenv("TAVRIN_SIM_SCENE");
        }
        const SimulatedCamera::Options options = optionsFromEnvironment();
        EXPECT_EQ(options.scene, c.scene);
        EXPECT_EQ(options.picturePath, c.picturePath);
        // Whatever the scene, the environment yields sensor pacing and the default transfer
        // latency.
        EXPECT_EQ(options.pacing, SimulatedCamera::Pacing::Sensor);
        EXPECT_EQ(options.timing.transferLatency, SimulatedCamera::Timing{}.transferLatency);
    }
    ::unsetenv("TAVRIN_SIM_SCENE");
}

TEST(SimulatedCameraEnvironment, UnplugVariableSetsTheFrameCount) {
    struct Case {
        const char* value;  // nullptr: unset
        uint32_t frames;
    };
    // Only a plain decimal within the uint32_t range is accepted. A negative value, trailing text
    // and a value beyond that range all give 0, as do unset and empty.
    const Case cases[] = {
        {nullptr, 0}, {"", 0},   {"40", 40},       {"1", 1},
        {"0", 0},     {"-3", 0}, {"12 frames", 0}, {"99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        if (c.value != nullptr) {
            ::setenv("TAVRIN_SIM_UNPLUG_AFTER", c.value, 1);
        } else {
            ::unsetenv("TAVRIN_SIM_UNPLUG_AFTER");
        }
        EXPECT_EQ(optionsFromEnvironment().faults.unplugAfterFrames, c.frames);
    }
    ::unsetenv("TAVRIN_SIM_UNPLUG_AFTER");
}

TEST(SimulatedCameraEnvironment, CameraUnplugsAfterTheFramesTheVariableNames) {
    ::setenv("TAVRIN_SIM_UNPLUG_AFTER", "2", 1);
    // The options are read before the variable is cleared, so it cannot reach other tests. Pacing
    // is then set to manual, so frames complete only through takeFrame.
    SimulatedCamera::Options options = optionsFromEnvironment();
    ::unsetenv("TAVRIN_SIM_UNPLUG_AFTER");
    options.pacing = Pacing::Manual;
    options.timing = SimulatedCamera::Timing::instant();
    SimulatedCamera camera(options);
    takeFrame(camera);
    EXPECT_FALSE(camera.unplugged());
    takeFrame(camera);
    // The second frame reaches the count of 2 and unplugs the camera.
    EXPECT_TRUE(camera.unplugged());
}

}  // namespace
}  // namespace tavrin::sim
