// Taking frames: single shots in every colour mode, streaming with
// Tavrin_GetImage, and the pixels that reach the caller's buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "api/handle_table.h"
#include "platform/core/thread.h"
#include "platform/registry/registry.h"
#include "session/session_fixture.h"
#include "sim/sensor_layout.h"

namespace tavrin::testing {
namespace {

using Pacing = sim::SimulatedCamera::Pacing;

// Bytes per row rounded up to a multiple of 4: 656 pixels at 24 bits give 1968, already a
// multiple, while 322 pixels at 8 bits give (322 + 3) / 4 * 4 = 324.
int32_t strideOf(int32_t width, int32_t bits) {
    return (width * bits / 8 + 3) / 4 * 4;
}

// The samples of the still scene as the camera sent them, line by line.
std::vector<uint8_t> sentLine(const sim::SimulatedCamera& camera, int line) {
    const std::vector<uint8_t> frame = camera.lastFrameSent();
    const auto* start = frame.data() + static_cast<size_t>(line) * 672;
    return std::vector<uint8_t>(start, start + 656);
}

using SessionFrames = SessionTest;

TEST_F(SessionFrames, SnapShotBufferSizesInEveryColourMode) {
    attachCamera();
    open();
    for (int bits : {8, 16, 24, 32, 48, 64}) {
        SCOPED_TRACE(bits);
        ASSERT_EQ(Tavrin_SetColorMode(handle_, bits), 1);
        clearErrors();
        // For 32 bits a row is 2624 bytes, so the full frame needs 2624 * 494 = 1296256 bytes.
        const int32_t size = strideOf(656, bits) * 494;
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        EXPECT_EQ(Tavrin_SnapShot(handle_, buffer.data(), size, 1), 1);
        EXPECT_EQ(Tavrin_SnapShot(handle_, buffer.data(), size - 1, 1), 0);
        // The one short buffer above accounts for both queued 5s; the accepted shot queues nothing
        // non-zero.
        EXPECT_EQ(takeErrors(), (std::vector<int32_t>{5, 5}));
        // A null buffer with size 0 still takes the shot and keeps the frame, so the next
        // Tavrin_GetImage delivers it.
        EXPECT_EQ(Tavrin_SnapShot(handle_, nullptr, 0, 1), 1);
        EXPECT_EQ(Tavrin_GetImage(handle_, buffer.data(), size, 1), 1);
        // The kept frame is delivered once; a second read finds none and queues nothing non-zero.
        EXPECT_EQ(Tavrin_GetImage(handle_, buffer.data(), size, 1), 0);
        EXPECT_EQ(Tavrin_GetImage(handle_, nullptr, size, 1), 0);
        // Only the null buffer queues a code.
        EXPECT_EQ(takeErrors(), std::vector<int32_t>{5});
    }
}

TEST_F(SessionFrames, EightBitFramesAreTheSensorSamplesInEitherRowOrder) {
    attachCamera();
    open();
    Tavrin_SetColorMode(handle_, 8);
    // At 8 bits a 656-pixel row is already a multiple of 4, so rows are packed with no padding.
    std::vector<uint8_t> topFirst(656 * 494);
    std::vector<uint8_t> bottomFirst(656 * 494);
    ASSERT_EQ(Tavrin_SnapShot(handle_, topFirst.data(), 656 * 494, 1), 1);
    ASSERT_EQ(Tavrin_SnapShot(handle_, bottomFirst.data(), 656 * 494, 0), 1);
    const std::vector<uint8_t> line0 = sentLine(**camera_, 0);
    const std::vector<uint8_t> line493 = sentLine(**camera_, 493);
    EXPECT_TRUE(std::equal(line0.begin(), line0.end(), topFirst.begin()));
    EXPECT_TRUE(std::equal(line493.begin(), line493.end(), topFirst.end() - 656));
    // With row order 0 the bottom sent line comes first.
    EXPECT_TRUE(std::equal(line493.begin(), line493.end(), bottomFirst.begin()));
}

TEST_F(SessionFrames, SixteenBitFramesWidenTheSamplesToTenBits) {
    attachCamera();
    open();
    Tavrin_SetColorMode(handle_, 16);
    std::vector<uint16_t> frame(656 * 494);
    ASSERT_EQ(Tavrin_SnapShot(handle_, frame.data(), 656 * 494 * 2, 1), 1);
    const std::vector<uint8_t> line7 = sentLine(**camera_, 7);
    for (int x = 0; x < 656; x += 37) {
        // Each 16-bit value is the sent sample shifted left by 2, e.g. 200 becomes 800; every 37th
        // column is checked.
        EXPECT_EQ(frame[7 * 656 + x], line7[x] << 2) << x;
    }
}

TEST_F(SessionFrames, SmallerGeometryReceivesItsWindowOfTheFrame) {
    const std::string key = kSettingsKey;
    storeValue(key, "Size", 0);
    storeValue(key + "\\Size_00", "EH", 322);  // stride 324: rows are spread
    storeValue(key + "\\Size_00", "EV", 240);
    storeValue(key + "\\Size_00", "EHS", 8);
    storeValue(key + "\\Size_00", "EVS", 16);
    attachCamera();
    open();
    Tavrin_SetColorMode(handle_, 8);
    // Width 322 at 8 bits gives a 324-byte stride, so each row ends in 2 padding bytes.
    std::vector<uint8_t> frame(324 * 240);
    ASSERT_EQ(Tavrin_SnapShot(handle_, frame.data(), 324 * 240, 1), 1);
    for (int row : {0, 1, 100, 239}) {
        const std::vector<uint8_t> line = sentLine(**camera_, 16 + row);
        EXPECT_TRUE(std::equal(line.begin() + 8, line.begin() + 8 + 322, frame.begin() + row * 324))
            << row;
    }
}

TEST_F(SessionFrames, SubSamplingKeepsEverySecondBayerBlock) {
    const std::string key = kSettingsKey;
    storeValue(key, "SubSample", 1);
    attachCamera();
    open();
    Tavrin_SetColorMode(handle_, 8);
    // 328 by 247 is half the 656 by 494 sensor in each direction.
    std::vector<uint8_t> frame(328 * 247);
    ASSERT_EQ(Tavrin_SnapShot(handle_, frame.data(), 328 * 247, 1), 1);
    // Tavrin_Width still reports the full 656 while sub-sampling.
    EXPECT_EQ(Tavrin_Width(handle_), 656);
    // Result rows 0, 1, 2, 3 come from lines 0, 1, 4, 5; columns likewise.
    const std::vector<uint8_t> line5 = sentLine(**camera_, 5);
    for (int x : {0, 1, 2, 3, 100, 101}) {
        // Pairs of columns are kept and the next pair skipped: x 2 reads column 4, x 3 column 5, x
        // 100 column 200, x 101 column 201.
        const int source = (x / 2) * 4 + x % 2;
        EXPECT_EQ(frame[3 * 328 + x], line5[source]) << x;
    }
}

TEST_F(SessionFrames, StreamDeliversEachFrameOnce) {
    // Manual pacing sends no frame until the test completes one, so the first read must find
    // nothing.
    attachCamera(stillCamera(Pacing::Manual));
    open();
    Tavrin_SetWaitTime(handle_, 1);
    std::vector<uint8_t> buffer(656 * 3 * 494);
    const int32_t size = static_cast<int32_t>(buffer.size());
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    EXPECT_EQ(Tavrin_GetImage(handle_, buffer.data(), size, 1), 0);
    clearErrors();
    (*camera_)->completeFrames(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int got = 0;
    // Polls each millisecond for the single completed frame, up to 10 seconds.
    while (got == 0 && std::chrono::steady_clock::now() < deadline) {
        got = Tavrin_GetImage(handle_, buffer.data(), size, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(got, 1);
    // The frame already delivered is not delivered again, and no further frame was completed.
    EXPECT_EQ(Tavrin_GetImage(handle_, buffer.data(), size, 1), 0);
    EXPECT_EQ(Tavrin_StopPreview(handle_), 1);
    const std::vector<int32_t> codes = takeErrors();
    for (int32_t code : codes) {
        EXPECT_EQ(code, 0);  // only the per-frame "no error" of the automatic iris
    }
}

TEST_F(SessionFrames, NoFrameWithinTheDeviceTimeoutFailsWithEight) {
    auto options = stillCamera();
    // The camera never signals a frame, so the shot waits out the device timeout and fails.
    options.faults.neverRaiseFrameAvailable = true;
    attachCamera(options);
    open();
    clearErrors();
    EXPECT_EQ(Tavrin_SnapShot(handle_, nullptr, 0, 1), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{8});
}

TEST_F(SessionFrames, StreamThatCannotGetItsThreadsStaysStopped) {
    // The capture thread starts first, then the device's reading thread.
    struct Case {
        unsigned refusedStart;
        int32_t code;
    } cases[] = {{1, 3}, {2, 6}};
    attachCamera(stillCamera());
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusedStart);
        clearErrors();
        platform::refuseThreadStart(c.refusedStart);
        EXPECT_EQ(Tavrin_StartPreview(handle_), 0);
        // Lifted before the checks so the final start below can get both threads.
        platform::refuseThreadStart(0);
        EXPECT_EQ(takeErrors(), std::vector<int32_t>{c.code});
        EXPECT_EQ(api::lookupSession(handle_)->state(), session::AcquisitionState::Stopped);
    }
    // Threads given again, the stream starts.
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    EXPECT_EQ(api::lookupSession(handle_)->state(), session::AcquisitionState::Streaming);
    EXPECT_EQ(Tavrin_StopPreview(handle_), 1);
}

// The capture thread waits without a time limit, for the wait time and then
// for a frame; a stop must end either wait.
TEST_F(SessionFrames, StopEndsTheWaitForTheWaitTimeOrForAFrame) {
    struct Case {
        const char* waiting;
        int32_t waitMs;
        Pacing pacing;
    } cases[] = {
        {"a 30-second wait time", 30000, Pacing::Immediate},
        {"a frame that never comes", 0, Pacing::Manual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        attachCamera(stillCamera(c.pacing));
        open();
        ASSERT_EQ(Tavrin_SetWaitTime(handle_, c.waitMs), 1);
        ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
        // Gives the capture thread time to reach its wait before the stop is timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the thread is waiting
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Tavrin_StopPreview(handle_), 1);
        // Ten seconds is well below the 30-second wait time and the unbounded frame wait, so a
        // stop that waited fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
            << "the stop waited for " << c.waiting;
        // Each case opens a fresh session on a fresh camera; zeroing the handle keeps TearDown
        // from releasing it again.
        Tavrin_Release(handle_);
        handle_ = 0;
    }
}

TEST_F(SessionFrames, ColourModeChangedWhileStreamingAppliesAtTheNextStart) {
    attachCamera(stillCamera(Pacing::Sensor));
    open();
    Tavrin_SetWaitTime(handle_, 0);
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    ASSERT_EQ(Tavrin_SetColorMode(handle_, 64), 1);
    // Sized for 24-bit frames; a 64-bit frame would need 656 * 8 * 494 bytes, so a delivery here
    // shows the stream kept 24 bits.
    std::vector<uint8_t> buffer(656 * 3 * 494);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int got = 0;
    while (got == 0 && std::chrono::steady_clock::now() < deadline) {
        got = Tavrin_GetImage(handle_, buffer.data(), static_cast<int32_t>(buffer.size()), 1);
    }
    EXPECT_EQ(got, 1);  // still 24-bit frames
    Tavrin_StopPreview(handle_);
    ASSERT_EQ(Tavrin_SnapShot(handle_, nullptr, 0, 1), 1);
    // The stopped snapshot used 64 bits, so its frame does not fit the 24-bit buffer and is not
    // delivered.
    EXPECT_EQ(Tavrin_GetImage(handle_, buffer.data(), static_cast<int32_t>(buffer.size()), 1), 0);
}

}  // namespace
}  // namespace tavrin::testing
