// How each export reports a failure: by queueing the code and posting the
// error notification, by posting the notification only, or not at all.
//
// Before each call the queue holds a marker code that no export reports (10)
// and the notification window has received nothing since. Afterwards the
// notifications show what was posted, and whether the marker is still the
// newest queued code shows whether the queue was touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TavrinSdk.h"
#include "api/handle_table.h"
#include "sim/simulated_camera.h"
#include "support/isolated_environment.h"
#include "support/receiver_window.h"

namespace tavrin::testing {
namespace {

// Pushed directly into the session before each call; since no export reports this code, finding it
// on top afterwards means the call queued nothing.
constexpr int32_t kMarker = 10;

// Filled by receive whenever dispatch delivers messages on this thread, and cleared by
// placeMarker.
std::vector<LPARAM> postedCodes;  // of the error notifications
size_t frameNotifications = 0;

// Records the code carried in lParam of each error notification and counts frame notifications.
// Every other message goes to the default procedure.
LRESULT receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TAVRIN_MSG_ERROR) {
        postedCodes.push_back(lParam);
        return 0;
    }
    if (message == TAVRIN_MSG_FRAME) {
        ++frameNotifications;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

enum class Report { Queued, PostedOnly, Nothing };

// The state the session is brought into before the call.
enum class State { Opened, Unplugged, Capture };

struct ReportCase {
    const char* name;
    State state;
    Report report;
    // The queue hands codes back newest first, so the test reverses this list before comparing it
    // with what the queue holds.
    std::vector<LPARAM> codes;  // in the order reported
    std::function<int32_t(TavrinCamera)> call;
};

// Lets the test output name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

// The unsupported exports take a variadic tail, so one helper calls them all. Each is given two
// extra arguments, which are expected to make no difference.
int32_t unsupported(int32_t (*exported)(TavrinCamera, ...), TavrinCamera camera) {
    return exported(camera, 1, 2);
}

class Reports : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window exists before Initialize so the session has somewhere to post its
        // notifications.
        window_ = tavrin::testing::createReceiverWindow("ReportKindsApplication", receive);
        ASSERT_NE(window_, nullptr);
        sim::SimulatedCamera::Options options;
        options.scene = sim::Scene::Kind::Still;
        // Instant timing and immediate pacing make frames arrive without waiting on simulated
        // sensor time.
        options.timing = sim::SimulatedCamera::Timing::instant();
        options.pacing = sim::SimulatedCamera::Pacing::Immediate;
        camera_.emplace(2, options);
        handle_ = Tavrin_Initialize(window_);
        ASSERT_NE(handle_, 0u);
    }
    void TearDown() override {
        // The release comes before the window is destroyed, and the final dispatch delivers
        // whatever was still pending.
        Tavrin_Release(handle_);
        DestroyWindow(window_);
        dispatch();
    }

    static void dispatch() {
        MSG msg;
        // Posted notifications reach receive only when they are dispatched, so each check of
        // postedCodes follows a call to this.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
    }
    // Empties the queue, then queues the marker and forgets every
    // notification so far.
    void placeMarker() {
        // Pops until a read returns 0, which the loop takes to mean the queue is empty.
        while (Tavrin_GetLastError(handle_) != 0) {
        }
        // Bypasses the exports to push the marker into the session behind the handle.
        api::lookupSession(handle_)->push(kMarker);
        // Dispatches before clearing, so that notifications from the setup steps are forgotten
        // along with the rest.
        dispatch();
        postedCodes.clear();
        frameNotifications = 0;
    }
    // Takes count codes off the queue, newest first.
    std::vector<int32_t> takeQueued(size_t count) {
        std::vector<int32_t> codes;
        // Reads exactly count codes; it does not stop early when a read gives 0.
        while (codes.size() < count) {
            codes.push_back(Tavrin_GetLastError(handle_));
        }
        return codes;
    }

    IsolatedEnvironment environment_;
    std::optional<sim::AttachedCamera> camera_;
    HWND window_ = nullptr;
    TavrinCamera handle_ = 0;
};

class ReportKinds : public Reports, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportKinds, FailureIsReportedAsListed) {
    const ReportCase& c = GetParam();
    // The state is set up before the marker, so any reports made while unplugging or capturing are
    // dropped.
    if (c.state == State::Unplugged) {
        (*camera_)->unplug();
    } else if (c.state == State::Capture) {
        ASSERT_EQ(Tavrin_Capture(handle_), 1);
    }
    placeMarker();
    // Every case listed is a failure, signalled by a return of 0.
    EXPECT_EQ(c.call(handle_), 0);
    dispatch();

    const std::vector<LPARAM> posted =
        c.report == Report::Nothing ? std::vector<LPARAM>{} : c.codes;
    EXPECT_EQ(postedCodes, posted);
    std::vector<int32_t> queued;
    if (c.report == Report::Queued) {
        // For example, a Queued case with codes {9} expects 9 and then the marker 10; a PostedOnly
        // case expects only 10, showing the queue was not touched.
        queued.assign(c.codes.rbegin(), c.codes.rend());
    }
    queued.push_back(kMarker);
    EXPECT_EQ(takeQueued(queued.size()), queued);
}

TavrinCameraInfo shortInfo() {
    TavrinCameraInfo info{};
    // One byte short of the struct's real size; the case that passes this record expects code 5.
    info.RecordSize = sizeof info - 1;
    return info;
}

// With the automatic iris off, the default, each streamed frame queues and
// posts code 0 as it passes the pipeline, before its frame notification.
TEST_F(Reports, EveryStreamedFrameQueuesAndPostsZero) {
    placeMarker();
    // A null buffer with the window passed in, so each frame is announced by a frame notification.
    ASSERT_EQ(Tavrin_CallBackPreview(handle_, window_, nullptr, 0, 1), 1);
    // A deadline, so a stream that delivers nothing fails the test instead of looping forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (frameNotifications < 3 && std::chrono::steady_clock::now() < deadline) {
        dispatch();
    }
    ASSERT_EQ(Tavrin_StopPreview(handle_), 1);
    dispatch();
    ASSERT_GE(frameNotifications, 3u);
    // One 0 is posted per frame notification.
    EXPECT_EQ(postedCodes, std::vector<LPARAM>(frameNotifications, 0));
    // The test expects the queue to keep at most 20 codes. With 3 frames it holds 0, 0, 0 and then
    // the marker; with 25 frames it holds twenty zeros and the marker has been pushed out.
    const size_t zeros = std::min<size_t>(frameNotifications, 20);
    std::vector<int32_t> queued(zeros, 0);
    if (zeros < 20) {
        queued.push_back(kMarker);
    }
    EXPECT_EQ(takeQueued(queued.size()), queued);
}

// clang-format off
const ReportCase kCases[] = {
    // The operations this camera does not have.
    {"Fps", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_Fps, c); }},
    {"GetCameraType", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_GetCameraType, c); }},
    {"GetCaptureWindowEx", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_GetCaptureWindowEx, c); }},
    {"GetIOPort", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_GetIOPort, c); }},
    {"SetCameraType", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_SetCameraType, c); }},
    {"SetCaptureWindow", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_SetCaptureWindow, c); }},
    {"SetCaptureWindowEx", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_SetCaptureWindowEx, c); }},
    {"SetCrossbar", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_SetCrossbar, c); }},
    {"SetHalfClock", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_SetHalfClock, c); }},
    {"SetIOPort", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_SetIOPort, c); }},
    {"SetSamplingRate", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_SetSamplingRate, c); }},
    {"SetSubSample", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_SetSubSample, c); }},
    {"Trigger", State::Opened, Report::PostedOnly, {11}, [](TavrinCamera c) { return unsupported(Tavrin_Trigger, c); }},
    // Controls with exports of their own.
    {"SetAutoIrisOutOfRange", State::Opened, Report::PostedOnly, {9}, [](TavrinCamera c) { return Tavrin_SetAutoIris(c, 3); }},
    {"WriteSromID", State::Opened, Report::PostedOnly, {1}, [](TavrinCamera c) { return Tavrin_WriteSromID(c, 0, 1); }},
    {"ReadSromID", State::Opened, Report::PostedOnly, {1}, [](TavrinCamera c) { int32_t ok = 1; return Tavrin_ReadSromID(c, 0, &ok); }},
    {"WriteRegisterUnplugged", State::Unplugged, Report::PostedOnly, {6}, [](TavrinCamera c) { return Tavrin_WriteRegister(c, 4, 1); }},
    {"ReadRegisterUnplugged", State::Unplugged, Report::PostedOnly, {1}, [](TavrinCamera c) { int32_t ok = 1; return Tavrin_ReadRegister(c, 4, &ok); }},
    // Parameters.
    {"SetFilterValueUnsupportedId", State::Opened, Report::Queued, {9}, [](TavrinCamera c) { return Tavrin_SetFilterValue(c, 14, 0); }},
    {"GetFilterValueUnknownId", State::Opened, Report::Queued, {9}, [](TavrinCamera c) { int32_t ok = 1; return Tavrin_GetFilterValue(c, 28, &ok); }},
    {"SetBrightnessOutOfRange", State::Opened, Report::Queued, {9}, [](TavrinCamera c) { return Tavrin_SetBrightness(c, 256); }},
    {"SetColorModeOfTwelveBits", State::Opened, Report::Queued, {9}, [](TavrinCamera c) { return Tavrin_SetColorMode(c, 12); }},
    // Cameras and their names.
    {"SetDeviceNumberOutOfRange", State::Opened, Report::Queued, {2}, [](TavrinCamera c) { return Tavrin_SetDeviceNumber(c, 5); }},
    {"GetDeviceNameShortBuffer", State::Opened, Report::Queued, {9}, [](TavrinCamera c) { char name[14]; return Tavrin_GetDeviceName(c, 0, name, 14); }},
    {"GetCameraInfoNull", State::Opened, Report::Queued, {9}, [](TavrinCamera c) { return Tavrin_GetCameraInfo(c, nullptr); }},
    {"GetCameraInfoShortRecord", State::Opened, Report::Queued, {5}, [](TavrinCamera c) { TavrinCameraInfo info = shortInfo(); return Tavrin_GetCameraInfo(c, &info); }},
    // Frames and files.
    {"StartPreviewUnplugged", State::Unplugged, Report::Queued, {6}, [](TavrinCamera c) { return Tavrin_StartPreview(c); }},
    {"StartPreviewInCaptureState", State::Capture, Report::Queued, {1}, [](TavrinCamera c) { return Tavrin_StartPreview(c); }},
    {"GetImageBeforeAnyPreparation", State::Opened, Report::Queued, {5}, [](TavrinCamera c) { char pixel; return Tavrin_GetImage(c, &pixel, 1, 1); }},
    {"RecordWithoutName", State::Opened, Report::Queued, {9}, [](TavrinCamera c) { return Tavrin_Record(c, "", 1000, 0); }},
    {"SaveImageBeforeAnyFrame", State::Opened, Report::Queued, {1}, [](TavrinCamera c) { return Tavrin_SaveImage(c, "never.bmp", TAVRIN_FILE_BMP); }},
    // Failures that report nothing.
    {"PreviewInCaptureState", State::Capture, Report::Nothing, {}, [](TavrinCamera c) { return Tavrin_Preview(c); }},
    {"GetImageWithoutANewFrame", State::Capture, Report::Nothing, {}, [](TavrinCamera c) { std::vector<uint8_t> b(656 * 3 * 494); return Tavrin_GetImage(c, b.data(), static_cast<int32_t>(b.size()), 1); }},
    {"SaveImageOfUnknownFileType", State::Opened, Report::Nothing, {}, [](TavrinCamera c) { return Tavrin_SaveImage(c, "never.bmp", 7); }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Exports, ReportKinds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReportCase>& info) {
                             // Each case's name becomes the name of its test, so names must be
                             // unique and valid identifiers.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavrin::testing
