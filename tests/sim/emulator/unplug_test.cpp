// The camera pulled away in the middle of the work: unplugged (the emulator
// told to) or gone (the emulator killed) during a stream, a single frame, a
// recording and an open dialog. Every call returns, failures are reported
// with their codes, stopping is prompt, a recording keeps the frames it
// has, and once the camera is back a new selection streams again in the
// same process.
#include <functional>
#include <thread>

#include "avi_checks.h"
#include "emulator_fixture.h"
#include "platform/windows/window_manager.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kTabControl = 1001;
constexpr int kGainEdit = 1015;
// Stopping waits for at most one frame read's polls to fail: far less than
// this, even under a sanitizer on a busy machine, and far more than a wait
// for a camera that never answers.
constexpr auto kPrompt = 5s;

enum class Way { Unplugged, Killed };

class PulledCamera : public EmulatorTest, public ::testing::WithParamInterface<Way> {
  protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        if (!IsSkipped()) {
            open();
            ASSERT_EQ(Tavrin_SetColorMode(handle_, 24), 1);
        }
    }

    void pull() {
        if (GetParam() == Way::Unplugged) {
            emulator_.unplug();
        } else {
            emulator_.kill();
        }
    }

    // Selecting the missing camera fails; once it is back (plugged in, or a
    // new emulator) it is selected again and streams in this process.
    void expectStreamingAgain() {
        takeErrors();
        EXPECT_EQ(Tavrin_SetDeviceNumber(handle_, 0), 0) << "the camera is not there yet";
        EXPECT_EQ(takeErrors(), std::vector<int32_t>{2});
        if (GetParam() == Way::Unplugged) {
            emulator_.replug();
        } else {
            startEmulator({});
        }
        EXPECT_EQ(Tavrin_SetDeviceNumber(handle_, 0), 1);
        takeErrors();
        ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
        std::vector<uint8_t> frame(kFrameBytes24);
        EXPECT_EQ(takeFrames(frame, 10), 10);
        EXPECT_EQ(takeErrors(), std::vector<int32_t>{});
        EXPECT_EQ(Tavrin_StopPreview(handle_), 1);
    }

    // Calls stop and checks that it returned within kPrompt.
    void expectPromptStop(const std::function<int32_t()>& stop) {
        const auto start = Clock::now();
        EXPECT_EQ(stop(), 1);
        EXPECT_LT(Clock::now() - start, kPrompt);
    }
};

std::string wayName(const ::testing::TestParamInfo<Way>& info) {
    return info.param == Way::Unplugged ? "Unplugged" : "Killed";
}

INSTANTIATE_TEST_SUITE_P(Ways, PulledCamera, ::testing::Values(Way::Unplugged, Way::Killed),
                         wayName);

TEST_P(PulledCamera, DuringAStream) {
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    std::vector<uint8_t> frame(kFrameBytes24);
    ASSERT_EQ(takeFrames(frame, 5), 5);
    pull();
    // Only the frames read before the camera went still come: those in the
    // device's three slots and the one being converted.
    int late = 0;
    while (late < 100 && takeFrames(frame, 1, 500ms) == 1) {
        ++late;
    }
    EXPECT_LE(late, 4);
    // The reading thread tries again after each failed read; the queue
    // stays as it was.
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{});
    expectPromptStop([&] { return Tavrin_StopPreview(handle_); });
    EXPECT_EQ(Tavrin_StartPreview(handle_), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{6});
    expectStreamingAgain();
}

TEST_P(PulledCamera, DuringASingleFrame) {
    std::vector<uint8_t> frame(kFrameBytes24);
    const auto size = static_cast<int32_t>(frame.size());
    ASSERT_EQ(Tavrin_SnapShot(handle_, frame.data(), size, 1), 1);
    std::thread puller([&] {
        std::this_thread::sleep_for(2ms);
        pull();
    });
    int32_t result = 1;
    const auto start = Clock::now();
    for (int shot = 0; shot < 200 && result == 1; ++shot) {
        result = Tavrin_SnapShot(handle_, frame.data(), size, 1);
    }
    puller.join();
    EXPECT_EQ(result, 0);
    EXPECT_LT(Clock::now() - start, kPrompt);
    const auto codes = takeErrors();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 8) << "no frame arrived";
    expectStreamingAgain();
}

TEST_P(PulledCamera, DuringARecording) {
    const std::string file = path("pulled.avi");
    ASSERT_EQ(Tavrin_Record(handle_, file.c_str(), 10000, 0), 1);
    std::this_thread::sleep_for(200ms);
    pull();
    std::this_thread::sleep_for(100ms);
    expectPromptStop([&] { return Tavrin_StopPreview(handle_); });
    EXPECT_GE(expectPlayableAvi(file), 1u) << "the frames recorded before stay in the file";
    expectStreamingAgain();
}

// Pulls the camera at the dialog's first idle moment, then types a gain
// (which no longer reaches the camera) and cancels the dialog.
struct DialogVisit {
    std::function<void()> pull;
    bool pulled = false;
    bool typed = false;
    Clock::time_point cancelAt;
};

BOOL pullDuringDialog(HWND dialog, UINT event, void* context) {
    auto& visit = *static_cast<DialogVisit*>(context);
    if (event != DIALOG_AUTOMATION_IDLE) {
        return TRUE;
    }
    if (!visit.pulled) {
        visit.pull();
        visit.pulled = true;
        visit.cancelAt = Clock::now() + 200ms;
    } else if (!visit.typed) {
        const std::vector<HWND> pages = platform::childWindows(GetDlgItem(dialog, kTabControl));
        if (!pages.empty()) {
            DialogInputType(GetDlgItem(pages.front(), kGainEdit), "300");
        }
        visit.typed = true;
    } else if (Clock::now() > visit.cancelAt) {
        DialogInputClick(GetDlgItem(dialog, IDCANCEL));
        return FALSE;
    }
    std::this_thread::sleep_for(1ms);
    return TRUE;
}

TEST_P(PulledCamera, DuringAnOpenDialog) {
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    std::vector<uint8_t> frame(kFrameBytes24);
    ASSERT_EQ(takeFrames(frame, 3), 3);
    DialogVisit visit;
    visit.pull = [this] { pull(); };
    SetDialogAutomationHook(pullDuringDialog, &visit);
    const auto start = Clock::now();
    EXPECT_EQ(Tavrin_SetAnalogDlg(handle_, nullptr), 1);
    SetDialogAutomationHook(nullptr, nullptr);
    EXPECT_TRUE(visit.typed);
    EXPECT_LT(Clock::now() - start, 10s);
    expectPromptStop([&] { return Tavrin_Close(handle_); });
    expectStreamingAgain();
}

}  // namespace
}  // namespace tavrin::testing
