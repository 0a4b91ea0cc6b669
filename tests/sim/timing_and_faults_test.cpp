// The simulated camera's pace, transfer times, injected faults and use from
// several threads. Timings are checked with bounds that a slow or busy
// machine cannot break: frame counts are bracketed by clock readings taken
// around the reads, and transfer times are only bounded from below.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "sim/mailbox_io.h"
#include "sim/simulated_camera.h"

namespace tavrin::sim {
namespace {

using testing::frameAvailableByte;
using testing::quickOptions;
using testing::readFrame;
using testing::readIdentification;
using testing::sendCommand;
using testing::writeSensorWord;
using Pacing = SimulatedCamera::Pacing;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// These tests exercise the simulated camera's frame pacing, transfer delays, fault injection and
// use from two threads, going through the same mailbox helpers an application would use.
// threadCpuSeconds measures processor time of the calling thread only, which lets a sleeping wait
// be told apart from a spinning one. waitForFrame polls the frame-available byte every 200
// microseconds until a deadline. Fault tests either set Options.faults at construction or call
// setFaults later, which replaces the faults and restarts the transfer count. An unplugged camera
// fails its transfers until replug is called.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Waits (polling the status like the host) until a frame is available.
bool waitForFrame(SimulatedCamera& camera, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (frameAvailableByte(camera) == 1) {
            return true;
        }
        std::this_thread::sleep_for(microseconds(200));
    }
    return false;
}

TEST(SimulatedCameraTiming, FramesArriveAtTheSensorPace) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Moving, Pacing::Sensor));
    ASSERT_TRUE(waitForFrame(camera, std::chrono::seconds(5))) << "frames run from power-on";

    const auto beforeFirst = Clock::now();
    const auto first = readFrame(camera);
    const auto afterFirst = Clock::now();
    std::this_thread::sleep_for(milliseconds(120));
    const auto beforeSecond = Clock::now();
    const auto second = readFrame(camera);
    const auto afterSecond = Clock::now();

    const int64_t advance = int64_t(sequenceNumberInFrame(second.data(), kLinePitch)) -
                            int64_t(sequenceNumberInFrame(first.data(), kLinePitch));
    // The gap between the two reads bounds the advance from below, and the span around both reads
    // bounds it from above, each widened by one frame for phase. For example, 120 ms over 6.825 ms
    // periods gives 17, so fewest is 16.
    const int64_t fewest = (beforeSecond - afterFirst) / kSensorFramePeriod - 1;
    const int64_t most = (afterSecond - beforeFirst) / kSensorFramePeriod + 1;
    EXPECT_GE(advance, fewest);
    EXPECT_LE(advance, most);
    EXPECT_GE(advance, 17) << "120 ms hold at least 17 frame periods of 6.825 ms";
}

TEST(SimulatedCameraTiming, StartCommandRestartsTheFramePeriod) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Moving, Pacing::Sensor));
    camera.setFramePeriod(milliseconds(300));
    const auto start = Clock::now();
    ASSERT_TRUE(sendCommand(camera, {kStartCommand}));
    const uint8_t available = frameAvailableByte(camera);
    // The no-frame check runs only if the status was read within the 300 ms period, because a slow
    // machine may already see the first frame.
    if (Clock::now() - start < milliseconds(300)) {
        EXPECT_EQ(available, 0) << "no frame of the new sequence yet";
    }
    EXPECT_TRUE(waitForFrame(camera, std::chrono::seconds(5)));
    EXPECT_GE(Clock::now() - start, milliseconds(300));
}

TEST(SimulatedCameraTiming, TransfersTakeTheirTime) {
    SimulatedCamera::Options options = quickOptions(Scene::Kind::Still, Pacing::Manual);
    options.timing = SimulatedCamera::Timing::realistic();
    SimulatedCamera camera(options);

    const auto pollStart = Clock::now();
    readIdentification(camera);
    EXPECT_GE(Clock::now() - pollStart, microseconds(125));

    const auto frameStart = Clock::now();
    // 332288 bytes at 400 MB/s take 830.7 µs, rounded down so the bound stays a lower one.
    readFrame(camera);
    // 125 us latency plus 332288 bytes at 400 MB/s.
    EXPECT_GE(Clock::now() - frameStart, microseconds(125 + 830));
}

TEST(SimulatedCameraTiming, TransfersWaitAsleepNotSpinning) {
    // A long latency makes each wake-up's own cost small beside the wait, so
    // a sleeping camera stays far below the processor time a spinning one
    // would burn (all of it) even on a loaded machine. No frame completes
    // during the polls, so no rendering is measured either.
    SimulatedCamera::Options options = quickOptions(Scene::Kind::Still, Pacing::Manual);
    options.timing.transferLatency = milliseconds(5);
    options.timing.bytesPerSecond = 0;
    SimulatedCamera camera(options);

    constexpr int kPolls = 10;
    const auto wallStart = Clock::now();
    const double cpuStart = threadCpuSeconds();
    for (int i = 0; i < kPolls; ++i) {
        readIdentification(camera);
    }
    const double cpu = threadCpuSeconds() - cpuStart;
    const auto pollTime = Clock::now() - wallStart;
    // Ten polls of at least 5 ms each set the floor for wall time; processor time under half the
    // wall time shows the waits slept.
    EXPECT_GE(pollTime, kPolls * milliseconds(5));
    EXPECT_LT(cpu, std::chrono::duration<double>(pollTime).count() / 2)
        << "status polls must sleep, not spin";
}

TEST(SimulatedCameraFaults, EveryNthTransferFailsWithoutEffect) {
    SimulatedCamera::Options options = quickOptions(Scene::Kind::Still, Pacing::Manual);
    options.faults.failEveryNthTransfer = 3;
    SimulatedCamera camera(options);

    std::vector<bool> results;
    for (uint8_t value = 1; value <= 6; ++value) {
        // The checks below read register 0x1000 + value holding value, so transfer n should leave
        // n in register 0x1000 + n.
        results.push_back(sendCommand(camera, {kWriteCommand, 0x10, value, value}));
    }
    // With every third transfer failing, the third and sixth sends fail, yet all six still count
    // as transfers.
    EXPECT_EQ(results, (std::vector<bool>{true, true, false, true, true, false}));
    EXPECT_EQ(camera.byteRegister(0x1002), 2);
    EXPECT_EQ(camera.byteRegister(0x1003), 0) << "the failed write changed nothing";
    EXPECT_EQ(camera.byteRegister(0x1006), 0);
    EXPECT_EQ(camera.transfers(), 6u);

    // Reads count too, and setFaults restarts the count.
    camera.setFaults({.failEveryNthTransfer = 2});
    bool ok = false;
    readIdentification(camera, &ok);
    EXPECT_TRUE(ok);
    readIdentification(camera, &ok);
    EXPECT_FALSE(ok);
}

TEST(SimulatedCameraFaults, UnplugsAfterTheGivenFrames) {
    SimulatedCamera::Options options = quickOptions(Scene::Kind::Moving, Pacing::Immediate);
    options.faults.unplugAfterFrames = 2;
    SimulatedCamera camera(options);

    bool ok = false;
    readFrame(camera, &ok);
    EXPECT_TRUE(ok);
    const auto second = readFrame(camera, &ok);
    EXPECT_TRUE(ok) << "the last frame before unplugging is delivered";
    EXPECT_EQ(sequenceNumberInFrame(second.data(), kLinePitch), 2u);
    EXPECT_TRUE(camera.unplugged());

    // Once unplugged, identification reads, command writes and frame reads all fail, and the write
    // leaves register 0x1000 at 0.
    readIdentification(camera, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(sendCommand(camera, {kWriteCommand, 0x10, 0x00, 0x01}));
    readFrame(camera, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(camera.byteRegister(0x1000), 0);

    // replug brings transfers back without any new options.
    camera.replug();
    readIdentification(camera, &ok);
    EXPECT_TRUE(ok);
}

TEST(SimulatedCameraFaults, UnpluggedCameraStillTakesTransferTime) {
    SimulatedCamera::Options options = quickOptions(Scene::Kind::Still, Pacing::Manual);
    options.timing = SimulatedCamera::Timing::realistic();
    SimulatedCamera camera(options);
    camera.unplug();
    const auto start = Clock::now();
    bool ok = true;
    for (int i = 0; i < 10; ++i) {
        readIdentification(camera, &ok);
        EXPECT_FALSE(ok);
    }
    // A reader that retries failed reads is slowed down like by the device.
    EXPECT_GE(Clock::now() - start, 10 * microseconds(125));
}

TEST(SimulatedCameraFaults, FrameAvailableByteCanBeHeldDown) {
    SimulatedCamera::Options options = quickOptions(Scene::Kind::Moving, Pacing::Manual);
    options.faults.neverRaiseFrameAvailable = true;
    SimulatedCamera camera(options);
    // Two frames complete, yet the byte stays 0 and frameAvailable reports false; a read still
    // returns the latest frame, number 2.
    camera.completeFrames(2);
    EXPECT_EQ(frameAvailableByte(camera), 0);
    EXPECT_FALSE(camera.frameAvailable());

    const auto frame = readFrame(camera);
    EXPECT_EQ(sequenceNumberInFrame(frame.data(), kLinePitch), 2u) << "frames can still be read";

    // Clearing the faults lets the next completed frame raise the byte again.
    camera.setFaults({});
    camera.completeFrames();
    EXPECT_EQ(frameAvailableByte(camera), 1);
}

TEST(SimulatedCameraFaults, FallsSilentAfterItsFrames) {
    SimulatedCamera::Options options = quickOptions(Scene::Kind::Moving, Pacing::Manual);
    options.faults.silentAfterFrames = 2;
    SimulatedCamera camera(options);
    for (int frame = 0; frame < 2; ++frame) {
        camera.completeFrames();
        EXPECT_EQ(frameAvailableByte(camera), 1) << "frame " << frame;
        readFrame(camera);
    }
    // The third frame is past the silent limit: the camera still answers identification but no
    // longer reports a frame.
    camera.completeFrames();
    bool ok = false;
    readIdentification(camera, &ok);
    EXPECT_TRUE(ok) << "a silent camera still answers";
    EXPECT_EQ(frameAvailableByte(camera), 0);
    EXPECT_FALSE(camera.frameAvailable());
}

TEST(SimulatedCameraFaults, SlowFrameRateHoldsFramesBack) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Moving, Pacing::Sensor));
    // With a one-hour period after a start, no frame should appear during the twenty 1 ms polls,
    // and framesProduced must not change.
    camera.setFramePeriod(std::chrono::hours(1));
    ASSERT_TRUE(sendCommand(camera, {kStartCommand}));
    const uint64_t produced = camera.framesProduced();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(frameAvailableByte(camera), 0);
        std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_EQ(camera.framesProduced(), produced);

    // The shorter period takes effect on the wait already running, with no further start command.
    camera.setFramePeriod(milliseconds(1));
    EXPECT_TRUE(waitForFrame(camera, std::chrono::seconds(5)));
}

TEST(SimulatedCameraConcurrency, ReaderAndSettingsThreadsShareTheCamera) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Moving, Pacing::Sensor));
    camera.setFramePeriod(microseconds(500));
    std::atomic<bool> stop{false};
    std::atomic<int> framesTaken{0};
    std::atomic<bool> sequenceWentBack{false};

    // The reading thread: poll the status, read each frame.
    std::thread reader([&] {
        uint32_t previous = 0;
        while (!stop.load()) {
            if (frameAvailableByte(camera) != 1) {
                std::this_thread::sleep_for(microseconds(100));
                continue;
            }
            const auto frame = readFrame(camera);
            const uint32_t sequence = sequenceNumberInFrame(frame.data(), kLinePitch);
            // Sequence numbers must strictly increase, so a frame read twice or out of order is
            // caught.
            if (sequence <= previous) {
                sequenceWentBack = true;
            }
            previous = sequence;
            ++framesTaken;
        }
    });

    // The application thread: gain writes and register traffic meanwhile.
    for (uint16_t gain = 0; gain < 200; ++gain) {
        // Two hundred rounds write gains 0 to 199 and byte registers 0x2000 + gain, with gain as
        // data, while the reader keeps running.
        writeSensorWord(camera, kGlobalGainRegister, gain);
        sendCommand(camera, {kWriteCommand, 0x20, uint8_t(gain), uint8_t(gain)});
        std::this_thread::sleep_for(microseconds(50));
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The wait allows up to 10 s for five frames, so the reader has done real work before it is
    // stopped.
    while (framesTaken.load() < 5 && Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    stop = true;
    reader.join();

    // The last values written must remain: gain 199, and register 0x20C7 holding 0xC7, which is
    // 199.
    EXPECT_EQ(camera.globalGain(), 199);
    EXPECT_EQ(camera.byteRegister(0x20C7), 0xC7);
    EXPECT_GE(framesTaken.load(), 5);
    EXPECT_FALSE(sequenceWentBack.load());
}

}  // namespace
}  // namespace tavrin::sim
