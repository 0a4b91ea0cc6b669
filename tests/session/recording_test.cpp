// Timed recordings through the exports: what they refuse, and the files they
// leave, whether they end by themselves or are stopped early.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "api/handle_table.h"
#include "fileio/avi_parser.h"
#include "platform/core/thread.h"
#include "session/session_fixture.h"

namespace tavrin::testing {
namespace {

using fileio::avi_test::parseAvi;
using fileio::avi_test::readFileBytes;

class Recording : public SessionTest {
  protected:
    void SetUp() override {
        // Sensor pacing makes the simulated camera send frames at its own rate, so a recording
        // gathers frames without the test completing each one.
        attachCamera(stillCamera(sim::SimulatedCamera::Pacing::Sensor));
        open();
        Tavrin_SetWaitTime(handle_, 0);
        // Clearing after the wait time is set drops the codes that opening and setting queued, so
        // each test's takeErrors sees only the codes its own calls queued.
        clearErrors();
    }
    std::string file(const char* name) const { return (environment_.directory() / name).string(); }
    bool recording() { return api::lookupSession(handle_)->recordingRequested(); }
    // Polls every 5 ms until the recording flag drops or the limit passes; it returns either way,
    // so callers that need the end check recording() afterwards.
    void waitWhileRecording(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (recording() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Frames in a finalised file that parses as a sound AVI, or -1.
    static int framesIn(const std::string& path) {
        const auto bytes = readFileBytes(path);
        const auto avi = parseAvi(bytes);
        // A finalised file must parse without error, carry an index with one entry per frame, and
        // have a RIFF size that is 8 less than the file length, e.g. 992 for a 1000-byte file.
        if (!avi.error.empty() || !avi.hasIndex || avi.riffSize + 8 != bytes.size() ||
            avi.index.size() != avi.frames.size()) {
            // ADD_FAILURE is used because a helper returning int cannot hold a fatal gtest
            // assertion; the -1 also fails every EXPECT_GT against 0 or 1 below.
            ADD_FAILURE() << path << ": " << avi.error;
            return -1;
        }
        return static_cast<int>(avi.frames.size());
    }
};

TEST_F(Recording, EmptyOrMissingNameIsRefused) {
    EXPECT_EQ(Tavrin_Record(handle_, "", 100, 0), 0);
    EXPECT_EQ(Tavrin_Record(handle_, nullptr, 100, 0), 0);
    // Both refusals queue 9, and nothing non-zero besides.
    EXPECT_EQ(takeErrors(), (std::vector<int32_t>{9, 9}));
    EXPECT_EQ(api::lookupSession(handle_)->state(), session::AcquisitionState::Stopped);
}

TEST_F(Recording, UnwritablePathLeavesTheSessionStopped) {
    EXPECT_EQ(Tavrin_Record(handle_, "/nonexistent-dir/x.avi", 100, 1), 0);
    std::vector<int32_t> codes = takeErrors();
    std::erase(codes, 0);
    // The unopenable file queues 12 and no other non-zero code.
    EXPECT_EQ(codes, std::vector<int32_t>{12});
    EXPECT_EQ(api::lookupSession(handle_)->state(), session::AcquisitionState::Stopped);
    // The failed attempt leaves no preview window behind.
    EXPECT_EQ(api::lookupSession(handle_)->previewWindow(), nullptr);
}

TEST_F(Recording, EndsByItselfWithACompleteFileAndTheStreamGoesOn) {
    const std::string path = file("timed.avi");
    // A short duration lets the recording end by itself well within the 20-second wait below.
    ASSERT_EQ(Tavrin_Record(handle_, path.c_str(), 300, 0), 1);
    waitWhileRecording(std::chrono::seconds(20));
    ASSERT_FALSE(recording());
    EXPECT_GT(framesIn(path), 1);
    // A recording that ends by itself leaves the stream running.
    EXPECT_EQ(api::lookupSession(handle_)->state(), session::AcquisitionState::Streaming);
    // A new recording may follow the finished one.
    const std::string second = file("second.avi");
    ASSERT_EQ(Tavrin_Record(handle_, second.c_str(), 100, 0), 1);
    waitWhileRecording(std::chrono::seconds(20));
    EXPECT_GT(framesIn(second), 1);
}

TEST_F(Recording, StoppedEarlyKeepsTheFramesRecorded) {
    const std::string path = file("early.avi");
    ASSERT_EQ(Tavrin_Record(handle_, path.c_str(), 60000, 0), 1);
    // While the first recording runs, a second is refused and queues 1 alone.
    EXPECT_EQ(Tavrin_Record(handle_, file("other.avi").c_str(), 100, 0), 0);  // one at a time
    std::vector<int32_t> codes = takeErrors();
    std::erase(codes, 0);
    EXPECT_EQ(codes, std::vector<int32_t>{1});
    // Gives the sensor-paced camera time to deliver some frames before the early stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(Tavrin_StopPreview(handle_), 1);
    EXPECT_GT(framesIn(path), 0);
}

TEST_F(Recording, ReleaseDuringARecordingFinalisesIt) {
    const std::string path = file("released.avi");
    ASSERT_EQ(Tavrin_Record(handle_, path.c_str(), 60000, 0), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(Tavrin_Release(handle_), 1);
    // Zeroed so TearDown does not release the handle a second time.
    handle_ = 0;
    EXPECT_GT(framesIn(path), 0);
}

TEST_F(Recording, WithoutARecordThreadTheFileIsClosedComplete) {
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);  // only the record thread is left to start
    clearErrors();
    const std::string path = file("threadless.avi");
    // Only the next thread start is refused, and the refusal is lifted right after, so later
    // starts and TearDown are unaffected.
    platform::refuseThreadStart(1);
    EXPECT_EQ(Tavrin_Record(handle_, path.c_str(), 1000, 0), 0);
    platform::refuseThreadStart(0);
    std::vector<int32_t> codes = takeErrors();
    std::erase(codes, 0);
    EXPECT_EQ(codes, std::vector<int32_t>{3});
    // Failing to get the record thread also stops the stream that was started above.
    EXPECT_EQ(api::lookupSession(handle_)->state(), session::AcquisitionState::Stopped);
    // Zero frames, yet the file passes every check in framesIn, so it was finalised at the
    // failure.
    EXPECT_EQ(framesIn(path), 0) << "closed at once, not when the session goes";
}

TEST_F(Recording, WideNamesAreConverted) {
    const std::string directory = environment_.directory().string() + "/";
    // Widening each byte to a char16_t keeps the path only when the directory name is plain ASCII.
    std::u16string wide(directory.begin(), directory.end());
    wide += u"映像.avi";
    ASSERT_EQ(Tavrin_RecordW(handle_, reinterpret_cast<const WCHAR*>(wide.c_str()), 100, 0), 1);
    waitWhileRecording(std::chrono::seconds(20));
    EXPECT_GT(framesIn(directory + "映像.avi"), 1);
    // A high surrogate with no low surrogate after it cannot be converted, so this name must be
    // refused with 12.
    const WCHAR unpaired[] = {u'a', 0xD800, 0};
    // Stopping the stream and clearing the queue leaves the conversion refusal as the only code to
    // check.
    Tavrin_StopPreview(handle_);
    clearErrors();
    EXPECT_EQ(Tavrin_RecordW(handle_, unpaired, 100, 0), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{12});
}

}  // namespace
}  // namespace tavrin::testing
