/*
 * Drives setFilterValue and getFilterValue through CameraControls over one CameraParameters and a
 * CameraDevice730QV, with a fake disk on drive 1 recording the commands the device sends. Ids
 * backed only by a stored parameter change a field and send nothing, while global gain and
 * exposure store their value and also send two command heads. Every set and get builds a new
 * CameraControls over the same parameters_ and device_, so whatever carries over between calls
 * lives in those two. Mirroring, auto iris and exposure time are tested with a null device.
 */
#include <gtest/gtest.h>

// The camera settings: the filter-value table and the camera controls
// behind it, seen in the parameters they store and the commands the camera
// receives.
#include "device/camera_device_730qv.h"
#include "device/fake_disk.h"
#include "session/camera_controls.h"
#include "session/filter_values.h"
#include "settings/camera_parameters.h"

namespace tavrin::session {
namespace {

using device::CameraDevice730QV;
using settings::CameraParameters;

using device::testing::FakeDisk;
using device::testing::FakeDrives;
using device::testing::head;

class FilterValuesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        disk_ = drives_.attach(1);
        device_ = std::make_unique<CameraDevice730QV>();
        // Clearing the log after setup leaves only the commands sent by the test itself.
        disk_->clearLog();
    }

    CameraControls controls() { return CameraControls(parameters_, device_.get()); }
    bool set(int32_t id, int32_t value) {
        CameraControls camera = controls();
        return setFilterValue(camera, id, value);
    }
    bool get(int32_t id, int32_t& value) {
        CameraControls camera = controls();
        return getFilterValue(camera, id, value);
    }

    FakeDrives drives_;
    std::shared_ptr<FakeDisk> disk_;
    std::unique_ptr<CameraDevice730QV> device_;
    CameraParameters parameters_;
};

// The stored parameters: each accepts exactly its range, keeps the value in
// its own field and reads it back; a refused value leaves the field alone.
TEST_F(FilterValuesTest, StoredParametersAcceptExactlyTheirRange) {
    using P = CameraParameters;
    struct Case {
        int32_t id;
        int32_t min, max;
        // A pointer to the Word member of CameraParameters that the id stores into, read through
        // .* below.
        P::Word P::*field;
    } cases[] = {
        {1, -255, 255, &P::brightness},    {2, -127, 127, &P::contrast},
        {3, -360, 360, &P::hue},           {4, -255, 255, &P::saturation},
        {5, 0, 30, &P::sharpness},         {7, 0, 800, &P::bayerGainRed},
        {8, 0, 800, &P::bayerGainGreen},   {9, 0, 800, &P::bayerGainBlue},
        {11, 0, 200, &P::gamma},           {12, 0, 3, &P::bayerMode},
        {19, 0, 2, &P::grayMode},          {20, 0, 255, &P::grayGainR},
        {21, 0, 255, &P::grayGainG1},      {22, 0, 255, &P::grayGainG2},
        {23, 0, 255, &P::grayGainB},       {24, -255, 255, &P::grayOffsetR},
        {25, -255, 255, &P::grayOffsetG1}, {26, -255, 255, &P::grayOffsetG2},
        {27, -255, 255, &P::grayOffsetB},
    };
    for (const Case& c : cases) {
        for (int32_t value : {c.min, c.max}) {
            EXPECT_TRUE(set(c.id, value)) << c.id << " " << value;
            EXPECT_EQ(parameters_.*(c.field), value) << c.id;
            int32_t read = 12345;
            EXPECT_TRUE(get(c.id, read)) << c.id;
            EXPECT_EQ(read, value) << c.id;
        }
        // The accepted loop ends on max, so a refused value must leave max in place: brightness
        // 256 is refused and the field stays 255.
        for (int32_t value : {c.min - 1, c.max + 1}) {
            EXPECT_FALSE(set(c.id, value)) << c.id << " " << value;
            EXPECT_EQ(parameters_.*(c.field), c.max) << c.id;
        }
    }
    EXPECT_EQ(disk_->transferCount(), 0u);  // none of them reaches the camera
}

TEST_F(FilterValuesTest, IdsWithoutAParameterAreRefused) {
    // Ids 14 to 17 and 28 fall inside or just past the table's range yet have no parameter; a
    // failed get must leave the output untouched.
    for (int32_t id : {-1, 0, 14, 15, 16, 17, 28, 1000}) {
        int32_t value = 77;
        EXPECT_FALSE(set(id, 0)) << id;
        EXPECT_FALSE(get(id, value)) << id;
        EXPECT_EQ(value, 77) << id;
    }
}

TEST_F(FilterValuesTest, GlobalGainIsStoredEverywhereAndSent) {
    EXPECT_FALSE(set(13, 1024));
    EXPECT_FALSE(set(13, -1));
    EXPECT_TRUE(disk_->commands().empty());
    ASSERT_TRUE(set(13, 1023));
    // 1023 is 0x03FF: its high byte 0x03 and low byte 0xFF make up the second head, and the
    // refused values before it sent nothing.
    EXPECT_EQ(disk_->commands(), (std::vector{head(0x20, 0, 0, 4), head(0x20, 1, 0x03, 0xFF)}));
    for (const auto* word :
         {&parameters_.globalGain, &parameters_.colorGainG1, &parameters_.colorGainR,
          &parameters_.colorGainB, &parameters_.colorGainG2}) {
        EXPECT_EQ(word->load(), 1023);
    }
    int32_t value = 0;
    ASSERT_TRUE(get(13, value));
    EXPECT_EQ(value, 1023);
}

TEST_F(FilterValuesTest, ExposureIsStoredSentAndReadBackFromTheDevice) {
    EXPECT_FALSE(set(18, 1));
    EXPECT_FALSE(set(18, 525));
    // The refusals of 1 and 525 bound exposure at 2 to 524; 100 is 0x64, the last byte of the
    // second head.
    ASSERT_TRUE(set(18, 100));
    EXPECT_EQ(disk_->commands(), (std::vector{head(0x20, 0, 0, 0x9A), head(0x20, 1, 0, 0x64)}));
    EXPECT_EQ(parameters_.exposure, 100);
    int32_t value = 0;
    ASSERT_TRUE(get(18, value));
    EXPECT_EQ(value, 100);
    // 5525 matches 13 × (525 − 100).
    EXPECT_EQ(controls().updateRealExposureTime(), 5525);
}

TEST_F(FilterValuesTest, SensorValuesAreKeptEvenWhenTheCameraIsGone) {
    // With the camera unplugged, sets still succeed and keep their values in the parameters.
    disk_->unplug();
    EXPECT_TRUE(set(13, 300));
    EXPECT_TRUE(set(18, 200));
    EXPECT_EQ(parameters_.globalGain, 300);
    EXPECT_EQ(parameters_.exposure, 200);
}

TEST_F(FilterValuesTest, PackedRgbSpreadsOverTheThreeBayerGains) {
    // The low byte is red (0x32 = 50), the next is green (0x64 = 100) and the next is blue (0xC8 =
    // 200).
    ASSERT_TRUE(set(6, 0x00C86432));
    EXPECT_EQ(parameters_.bayerGainRed, 50);
    EXPECT_EQ(parameters_.bayerGainGreen, 100);
    EXPECT_EQ(parameters_.bayerGainBlue, 200);
    int32_t value = 0;
    ASSERT_TRUE(get(6, value));
    EXPECT_EQ(value, 0x00C86432);

    // Red at 300 no longer fits a byte, so the packed value keeps only its low byte, 300 − 256 =
    // 44.
    ASSERT_TRUE(set(7, 300));
    ASSERT_TRUE(get(6, value));
    EXPECT_EQ(value & 0xFF, 44);                             // 300's low byte
    ASSERT_TRUE(set(6, static_cast<int32_t>(0xFF010203u)));  // top byte ignored
    ASSERT_TRUE(get(6, value));
    EXPECT_EQ(value, 0x00010203);
}

TEST_F(FilterValuesTest, BayerGainAutoIsAFlag) {
    // Any nonzero value, negative ones included, is stored as 1.
    for (auto [value, stored] : {std::pair{7, 1}, {0, 0}, {-1, 1}}) {
        ASSERT_TRUE(set(10, value));
        EXPECT_EQ(parameters_.bayerGainAuto, stored) << value;
    }
}

TEST(SensorControls, MirrorsSwapTheBayerPhaseOnEveryCall) {
    CameraParameters parameters;
    CameraControls controls(parameters, nullptr);
    parameters.bayerMode = 1;
    // Each call stores 0 or 1 and swaps the Bayer phase even when the flag does not change: 5
    // stores 1 and swaps mode 0 back to 1.
    controls.setMirrorV(1);
    EXPECT_EQ(parameters.mirrorV, 1);
    EXPECT_EQ(parameters.bayerMode, 0);
    controls.setMirrorV(5);
    EXPECT_EQ(parameters.mirrorV, 1);
    EXPECT_EQ(parameters.bayerMode, 1);  // back where it started
    struct Case {
        int32_t before, afterV, afterH;
    } cases[] = {{0, 1, 2}, {1, 0, 3}, {2, 3, 0}, {3, 2, 1}, {7, 7, 7}};
    for (const Case& c : cases) {
        parameters.bayerMode = c.before;
        controls.setMirrorV(0);
        EXPECT_EQ(parameters.bayerMode, c.afterV) << c.before;
        EXPECT_EQ(parameters.mirrorV, 0);
        parameters.bayerMode = c.before;
        controls.setMirrorH(1);
        EXPECT_EQ(parameters.bayerMode, c.afterH) << c.before;
        EXPECT_EQ(parameters.mirrorH, 1);
    }
}

TEST(SensorControls, AutoIrisAcceptsThreeModes) {
    CameraParameters parameters;
    CameraControls controls(parameters, nullptr);
    for (int32_t mode : {0, 1, 2}) {
        EXPECT_TRUE(controls.setAutoIris(mode));
        EXPECT_EQ(parameters.autoIris, mode);
    }
    // A refused mode leaves the last accepted one, 2.
    for (int32_t mode : {-1, 3}) {
        EXPECT_FALSE(controls.setAutoIris(mode));
        EXPECT_EQ(parameters.autoIris, 2);
    }
}

TEST(SensorControls, RealExposureTimeIsThirteenMicrosecondsPerLine) {
    CameraParameters parameters;
    CameraControls controls(parameters, nullptr);
    // Each pair fits 13 × (525 − exposure): 524 gives 13 × 1 = 13, and 2 gives 13 × 523 = 6799.
    for (auto [exposure, microseconds] : {std::pair{3, 6786}, {524, 13}, {2, 6799}, {100, 5525}}) {
        parameters.exposure = exposure;
        EXPECT_EQ(controls.updateRealExposureTime(), microseconds) << exposure;
        EXPECT_EQ(parameters.realExposureTime, microseconds);
    }
}

TEST_F(FilterValuesTest, RegisterAccessUsesTheLowBytes) {
    // Only the low bytes are sent: 0x1234 becomes 0x34 and 0x5678 becomes 0x78.
    ASSERT_TRUE(controls().writeSensorRegister(0x1234, 0x5678));
    EXPECT_EQ(disk_->commands(), (std::vector{head(0x20, 0, 0, 0x34), head(0x20, 1, 0, 0x78)}));
    // A read combines the register at the low byte and the next one, high byte first, so 0x01 and
    // 0x02 give 0x0102; once the camera is unplugged, both directions fail.
    disk_->setRegister(0x0034, 0x01);
    disk_->setRegister(0x0035, 0x02);
    uint16_t value = 0;
    ASSERT_TRUE(controls().readSensorRegister(0x1234, value));
    EXPECT_EQ(value, 0x0102);
    disk_->unplug();
    EXPECT_FALSE(controls().writeSensorRegister(1, 1));
    EXPECT_FALSE(controls().readSensorRegister(1, value));
}

}  // namespace
}  // namespace tavrin::session
