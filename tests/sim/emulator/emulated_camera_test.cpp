// The camera emulator as an application meets it: a disk in another process
// that the library finds by the camera's own identity and drives through the
// host-disk path, for everything an application does with a camera.
#include <sys/xattr.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <numeric>
#include <thread>

#include "avi_checks.h"
#include "emulator_fixture.h"
#include "platform/storage/host_disk.h"
#include "platform/storage/host_disk_list.h"
#include "support/still_file_readers.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

// Mean byte value of a frame, used as its brightness.
double meanOf(const std::vector<uint8_t>& frame) {
    return std::accumulate(frame.begin(), frame.end(), 0.0) / static_cast<double>(frame.size());
}

class EmulatedCamera : public EmulatorTest {};

// The device name, a selection without errors, and the emulator's disk seen as a host disk read
// with direct I/O.
TEST_F(EmulatedCamera, IsNamedFoundAndReadWithDirectIo) {
    open();
    char names[TAVRIN_NAME_LIST_ENTRIES][TAVRIN_NAME_CHARS];
    EXPECT_EQ(Tavrin_EnumDevice(handle_, names), 1);
    EXPECT_STREQ(names[0], "Tavrin730QV_01");
    EXPECT_EQ(Tavrin_SetDeviceNumber(handle_, 0), 1);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{});

    // The cast gives null unless drive 1 opens as a HostDisk.
    auto disk = std::dynamic_pointer_cast<platform::HostDisk>(platform::openDrive(1, false));
    ASSERT_NE(disk, nullptr) << "the emulator's disk is a host disk, not a simulated camera";
    uint8_t sector[512];
    ASSERT_TRUE(disk->read(0x20000, sector, sizeof sector));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sector), 21), "KORVEL USB 3.0 Camera");
    EXPECT_TRUE(disk->usesDirectIo());
}

// Streams, snaps one frame and saves it in each still format, then records and checks that the AVI
// file is complete.
TEST_F(EmulatedCamera, AcceptancePass) {
    open();
    ASSERT_EQ(Tavrin_SetColorMode(handle_, 24), 1);
    std::vector<uint8_t> first(kFrameBytes24);
    std::vector<uint8_t> frame(kFrameBytes24);

    // Streaming: frames keep arriving, and the scene moves.
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    ASSERT_EQ(takeFrames(first, 1), 1);
    ASSERT_EQ(takeFrames(frame, 30), 30);
    EXPECT_NE(first, frame);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{});
    EXPECT_EQ(Tavrin_StopPreview(handle_), 1);

    // A single frame, saved in every still format.
    ASSERT_EQ(Tavrin_SnapShot(handle_, frame.data(), static_cast<int32_t>(frame.size()), 1), 1);
    using namespace fileio::testing;
    ASSERT_EQ(Tavrin_SaveImage(handle_, path("a.bmp").c_str(), TAVRIN_FILE_BMP), 1);
    const auto bmp = readBmp(path("a.bmp"));
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->width, 656);
    EXPECT_EQ(bmp->height, 494);
    ASSERT_EQ(Tavrin_SaveImage(handle_, path("a.raw").c_str(), TAVRIN_FILE_RAW), 1);
    // The raw file holds exactly the bytes SnapShot returned.
    EXPECT_EQ(readFileBytes(path("a.raw")), frame) << "the raw file is the frame as taken";
    for (int type : {TAVRIN_FILE_JPEG_100, TAVRIN_FILE_JPEG_70, TAVRIN_FILE_JPEG_20}) {
        const std::string name = path("a" + std::to_string(type) + ".jpg");
        ASSERT_EQ(Tavrin_SaveImage(handle_, name.c_str(), type), 1);
        const auto jpeg = readJpeg(name);
        ASSERT_TRUE(jpeg.has_value()) << name;
        EXPECT_EQ(jpeg->picture.width, 656);
    }
    ASSERT_EQ(Tavrin_SaveImage(handle_, path("a.png").c_str(), TAVRIN_FILE_PNG), 1);
    const auto png = readPng(path("a.png"));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->picture.height, 494);
    ASSERT_EQ(Tavrin_SaveImage(handle_, path("a.tif").c_str(), TAVRIN_FILE_TIFF), 1);
    const auto tiff = readTiff(path("a.tif"));
    ASSERT_TRUE(tiff.has_value());
    EXPECT_EQ(tiff->picture.width, 656);

    // A recording of a fraction of a second, stopped after it ended.
    ASSERT_EQ(Tavrin_Record(handle_, path("a.avi").c_str(), 200, 0), 1);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Tavrin_StopPreview(handle_), 1);
    // At least two frames, each with an index entry and the 24-bit frame size.
    EXPECT_GE(expectPlayableAvi(path("a.avi")), 2u);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{});
}

// Gain and exposure change the picture, and after Release they come back from the stored settings
// in a new session.
TEST_F(EmulatedCamera, SettingsReachTheSensorAndOutliveTheSession) {
    open();
    ASSERT_EQ(Tavrin_SetColorMode(handle_, 24), 1);
    ASSERT_EQ(Tavrin_SetExposureTime(handle_, 300), 1);
    std::vector<uint8_t> frame(kFrameBytes24);
    // The frame waiting when the gain changes was exposed before: the
    // second frame shows the new gain.
    auto brightnessAtGain = [&](int32_t gain) {
        EXPECT_EQ(Tavrin_SetGlobalGain(handle_, gain), 1);
        for (int shot = 0; shot < 2; ++shot) {
            EXPECT_EQ(Tavrin_SnapShot(handle_, frame.data(), static_cast<int32_t>(frame.size()), 1),
                      1);
        }
        return meanOf(frame);
    };
    const double dim = brightnessAtGain(50);
    const double bright = brightnessAtGain(200);
    // Quadrupling the gain from 50 to 200 must raise the mean by more than half.
    EXPECT_GT(bright, dim * 1.5);
    ASSERT_EQ(Tavrin_Release(handle_), 1);

    open();
    int32_t ok = 0;
    // Both getters clear nothing: ok ends as 1 only if the last call set it so.
    EXPECT_EQ(Tavrin_GetGlobalGain(handle_, &ok), 200);
    EXPECT_EQ(Tavrin_GetExposureTime(handle_, &ok), 300);
    EXPECT_EQ(ok, 1);
    EXPECT_NEAR(brightnessAtGain(200), bright, bright * 0.2)
        << "the stored gain was sent to the sensor when the session opened";
}

// The emulator is restarted with failing transfers; 30 frames must still arrive.
TEST_F(EmulatedCamera, FlakyTransfersSlowTheStreamWithoutEndingIt) {
    emulator_.stop();
    startEmulator({"--fail-every", "25"});
    open();
    ASSERT_EQ(Tavrin_SetColorMode(handle_, 24), 1);
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    std::vector<uint8_t> frame(kFrameBytes24);
    EXPECT_EQ(takeFrames(frame, 30), 30);
    EXPECT_EQ(Tavrin_StopPreview(handle_), 1);
}

// After two answered snapshots the camera sends no frames: the third snapshot fails, ending the
// loop with shots at 2 and error 8 queued.
TEST_F(EmulatedCamera, ASilentCameraStillAnswersButGivesNoFrame) {
    emulator_.stop();
    startEmulator({"--silent-after", "2"});
    open();
    ASSERT_EQ(Tavrin_SetColorMode(handle_, 24), 1);
    std::vector<uint8_t> frame(kFrameBytes24);
    const auto size = static_cast<int32_t>(frame.size());
    int32_t shots = 0;
    while (shots < 5 && Tavrin_SnapShot(handle_, frame.data(), size, 1) == 1) {
        ++shots;
    }
    EXPECT_EQ(shots, 2);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{8});
    // Selection still works, so the camera answers even when it gives no frame.
    EXPECT_EQ(Tavrin_SetDeviceNumber(handle_, 0), 1) << "the camera still identifies itself";
}

// An image file that describes itself as the camera is counted, but not
// taken for one: the camera's identification sector decides.
TEST(DescribedImageFile, IsCountedButNotTakenForTheCamera) {
    // A 1 MiB zero-filled file gets the vendor and model attributes; the test is skipped where
    // setxattr fails.
    IsolatedEnvironment environment;
    const std::string file = (environment.directory() / "disk.img").string();
    std::ofstream(file).write(std::string(1 << 20, '\0').data(), 1 << 20);
    for (const auto& [name, value] : {std::pair{platform::kDiskVendorAttribute, "KORVEL"},
                                      std::pair{platform::kDiskModelAttribute, "USB3.0 730QV"}}) {
        if (::setxattr(file.c_str(), name, value, std::strlen(value), 0) != 0) {
            GTEST_SKIP() << "this file system keeps no user attributes";
        }
    }
    // Drive 1 maps to the file, and the drive table is switched to the environment.
    setenv("TAVRIN_DRIVES", ("1=" + file).c_str(), 1);
    platform::useEnvironmentDriveTable();
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    char names[TAVRIN_NAME_LIST_ENTRIES][TAVRIN_NAME_CHARS];
    // Enumeration succeeds, but selection fails with error 2 because the file holds no camera
    // identification.
    EXPECT_EQ(Tavrin_EnumDevice(camera, names), 1);
    EXPECT_EQ(Tavrin_SetDeviceNumber(camera, 0), 0);
    EXPECT_EQ(Tavrin_GetLastError(camera), 2);
    Tavrin_Release(camera);
    // The explicit drive table is restored and the variable removed, so later tests do not see
    // this file.
    platform::useExplicitDriveTable();
    unsetenv("TAVRIN_DRIVES");
}

}  // namespace
}  // namespace tavrin::testing
