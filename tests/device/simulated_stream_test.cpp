// The device object against the simulated camera at the device's own pace.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "device/camera_device_730qv.h"
#include "device/fake_disk.h"
#include "platform/storage/drive_table.h"
#include "sim/scene.h"
#include "sim/simulated_camera.h"

namespace tavrin::device {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

class SimulatedStreamTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::useExplicitDriveTable(); }

    std::unique_ptr<sim::AttachedCamera> attach(sim::SimulatedCamera::Options options = {}) {
        return std::make_unique<sim::AttachedCamera>(1, options);
    }
};

TEST_F(SimulatedStreamTest, StreamDeliversNewFramesInOrder) {
    auto camera = attach();
    CameraDevice730QV device;
    ASSERT_TRUE(device.isOpen());
    ASSERT_EQ(device.StartContinuous(), 0);
    std::vector<uint8_t> image(device.GetImageBytes());
    std::vector<uint32_t> stamps;
    while (stamps.size() < 10) {
        ASSERT_TRUE(eventually([&] { return device.GetFrameStatus() == 3; }));
        ASSERT_EQ(device.FetchLatest(image.data(), 0, 0, 1), 0);
        stamps.push_back(sim::sequenceNumberInFrame(image.data(), 656));
    }
    device.StopReading();
    for (size_t i = 1; i < stamps.size(); ++i) {
        EXPECT_GT(stamps[i], stamps[i - 1]) << "frame " << i << " not newer";
    }
    EXPECT_GE((*camera)->framesRead(), 10u);
}

TEST_F(SimulatedStreamTest, StreamRenewsGainAndExposureOnTheSensor) {
    auto camera = attach();
    CameraDevice730QV device;
    ASSERT_EQ(device.SetGlobalGain(250), 1);
    ASSERT_EQ(device.SetExposure(200), 1);
    ASSERT_EQ(device.StartContinuous(), 0);
    EXPECT_EQ((*camera)->globalGain(), 250);
    EXPECT_EQ((*camera)->exposure(), 200);
    ASSERT_EQ(device.SetGlobalGain(40), 1);  // while streaming
    EXPECT_EQ((*camera)->globalGain(), 40);
    device.StopReading();
}

// Polling from the end of one frame read to the next frame would take about
// 29 status polls a frame at the sensor's pace; paced, a handful.
TEST_F(SimulatedStreamTest, StatusPollsArePacedByTheSensor) {
    auto camera = attach();
    CameraDevice730QV device;
    ASSERT_EQ(device.StartContinuous(), 0);
    const uint64_t pollsBefore = device.statusPolls();
    const uint64_t framesBefore = (*camera)->framesRead();
    ASSERT_TRUE(eventually([&] { return (*camera)->framesRead() >= framesBefore + 20; }));
    const auto polls = static_cast<double>(device.statusPolls() - pollsBefore);
    const auto frames = static_cast<double>((*camera)->framesRead() - framesBefore);
    device.StopReading();
    EXPECT_LT(polls / frames, 10.0);
}

// While the reading thread rests before a slow camera's next frame, a
// sensor write's pause and a stop end the rest at once.
TEST_F(SimulatedStreamTest, PauseAndStopEndARestBeforeASlowFrame) {
    sim::SimulatedCamera::Options options;
    options.timing.framePeriod = 400ms;
    auto camera = attach(options);
    CameraDevice730QV device;
    device.SetDeviceTimeout(10000);  // polls enough to wait out a frame period
    ASSERT_EQ(device.StartContinuous(), 0);
    // Once three frames have measured the period, the thread rests between
    // frames: a stretch without polls shows it.
    ASSERT_TRUE(eventually([&] {
        const uint64_t polls = device.statusPolls();
        std::this_thread::sleep_for(50ms);
        return (*camera)->framesRead() >= 4 && device.statusPolls() == polls;
    })) << "the thread polls instead of resting";

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(device.SetGlobalGain(300), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_EQ((*camera)->globalGain(), 300);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(device.StopReading(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 150ms);
}

TEST_F(SimulatedStreamTest, SingleShotNeedsNoStartCommand) {
    auto camera = attach();
    CameraDevice730QV device;
    ASSERT_EQ(device.StartSingleShot(), 0);
    std::vector<uint8_t> image(device.GetImageBytes());
    ASSERT_EQ(device.FetchSingleShot(image.data(), 0, 0, 1), 0);
    EXPECT_GT(sim::sequenceNumberInFrame(image.data(), 656), 0u);
    EXPECT_EQ(device.readingState(), ReadingState::Idle);
}

TEST_F(SimulatedStreamTest, CameraUnpluggedMidStreamNeitherCrashesNorHangs) {
    sim::SimulatedCamera::Options options;
    options.faults.unplugAfterFrames = 5;
    auto camera = attach(options);
    CameraDevice730QV device;
    ASSERT_EQ(device.StartContinuous(), 0);
    ASSERT_TRUE(eventually([&] { return (*camera)->unplugged(); }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(device.SetExposure(100), 0);
    std::vector<uint8_t> image(device.GetImageBytes());
    if (device.GetFrameStatus() == 3) {
        EXPECT_EQ(device.FetchLatest(image.data(), 0, 0, 1), 0);
    }
    EXPECT_EQ(device.GetFrameStatus(), 2);
    EXPECT_EQ(device.StopReading(), 0);
    EXPECT_NE(device.StartContinuous(), 0);
    device.SetDeviceTimeout(20);
    EXPECT_EQ(device.StartSingleShot(), 0);
    EXPECT_NE(device.FetchSingleShot(image.data(), 0, 0, 1), 0);
}

TEST_F(SimulatedStreamTest, CameraDetachedFromTheDriveTableMidStream) {
    auto camera = attach();
    CameraDevice730QV device;
    ASSERT_EQ(device.StartContinuous(), 0);
    ASSERT_TRUE(eventually([&] { return device.GetFrameStatus() == 3; }));
    camera.reset();  // detaches drive 1 while the handle is open
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(device.StopReading(), 0);
}

}  // namespace
}  // namespace tavrin::device
