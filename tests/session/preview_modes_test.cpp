// Streaming into a preview window and with per-frame callbacks, seen from
// an application with its own window and message loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "api/handle_table.h"
#include "session/frame_info.h"
#include "session/session_fixture.h"
#include "support/test_windows.h"

namespace tavrin::testing {
namespace {

struct Notification {
    WPARAM wParam;
    LPARAM lParam;
    TavrinFrameInfo record;  // copied when the notification arrived
    std::chrono::steady_clock::time_point arrived;
};

std::vector<Notification> notifications;

LRESULT receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TAVRIN_MSG_FRAME) {
        Notification n{wParam, lParam, {}, std::chrono::steady_clock::now()};
        if (wParam != 0) {
            const auto* record = reinterpret_cast<const TavrinFrameInfo*>(wParam);
            using session::FrameInfoRing;
            n.record.size = FrameInfoRing::read(record->size);
            n.record.width = FrameInfoRing::read(record->width);
            n.record.height = FrameInfoRing::read(record->height);
            n.record.bitsPerPixel = FrameInfoRing::read(record->bitsPerPixel);
            n.record.frameRate = FrameInfoRing::read(record->frameRate);
        }
        notifications.push_back(n);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class PreviewModes : public ApplicationSessionTest {
  protected:
    void SetUp() override {
        registerWindowClass("PreviewModesApplication", receive);
        notifications.clear();
        openBeside(CreateWindowExA(0, "PreviewModesApplication", "",
                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                   nullptr, nullptr, nullptr));
    }
    // Streams with a callback into buffer until three frame notifications
    // arrived, then stops.
    void streamWithCallbackUntilThreeNotifications(std::vector<uint8_t>& buffer) {
        ASSERT_EQ(Tavrin_CallBackPreview(handle_, application_, buffer.data(),
                                         static_cast<int32_t>(buffer.size()), 1),
                  1);
        pumpMessagesUntil([] { return notifications.size() >= 3; });
        Tavrin_StopPreview(handle_);
        ASSERT_GE(notifications.size(), 3u);
    }
};

TEST_F(PreviewModes, SecondPreviewIsRefusedWithoutACode) {
    ASSERT_EQ(Tavrin_Preview(handle_), 1);
    EXPECT_NE(api::lookupSession(handle_)->previewWindow(), nullptr);
    EXPECT_EQ(Tavrin_Preview(handle_), 0);
    EXPECT_EQ(Tavrin_CallBackPreview(handle_, application_, nullptr, 0, 1), 0);
    std::vector<int32_t> codes = takeErrors();
    std::erase(codes, 0);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(Tavrin_Close(handle_), 1);
    EXPECT_EQ(api::lookupSession(handle_)->previewWindow(), nullptr);
}

TEST_F(PreviewModes, CallbackCopiesEachFrameAndPointsToItsRecord) {
    std::vector<uint8_t> buffer(656 * 3 * 494);
    streamWithCallbackUntilThreeNotifications(buffer);
    for (const Notification& n : notifications) {
        ASSERT_NE(n.wParam, 0u);
        EXPECT_EQ(n.lParam, 0);
        EXPECT_EQ(n.record.size, static_cast<int32_t>(sizeof(TavrinFrameInfo)));
        EXPECT_EQ(n.record.width, 656);
        EXPECT_EQ(n.record.height, 494);
        EXPECT_EQ(n.record.bitsPerPixel, 24);
    }
    std::vector<uint8_t> snapshot(buffer.size());
    ASSERT_EQ(Tavrin_SnapShot(handle_, snapshot.data(), static_cast<int32_t>(snapshot.size()), 1),
              1);
    EXPECT_EQ(snapshot, buffer);  // the still scene gives identical frames
}

TEST_F(PreviewModes, RecordCarriesTheFrameRateInTenthsOfAFramePerSecond) {
    // Twenty 8-bit frames a second. A slow build may take fewer of them; the
    // rate reported is that of the frames taken, which this window counts.
    (*camera_)->setFramePeriod(std::chrono::milliseconds(50));
    ASSERT_EQ(Tavrin_SetColorMode(handle_, 8), 1);
    std::vector<uint8_t> buffer(656 * 494);
    ASSERT_EQ(Tavrin_CallBackPreview(handle_, application_, buffer.data(),
                                     static_cast<int32_t>(buffer.size()), 1),
              1);
    // The first measurement, about a second after opening, also counts the
    // time before the stream began; the ones after it are true.
    const auto start = std::chrono::steady_clock::now();
    pumpMessagesUntil(
        [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(4); });
    Tavrin_StopPreview(handle_);
    ASSERT_FALSE(notifications.empty());
    const Notification& last = notifications.back();
    ASSERT_NE(last.wParam, 0u);

    const auto window = std::chrono::milliseconds(1500);
    const auto counted = std::count_if(notifications.begin(), notifications.end(), [&](auto& n) {
        return n.wParam != 0 && n.arrived > last.arrived - window;
    });
    const auto received = static_cast<int32_t>(counted * 10000 / window.count());
    ASSERT_GT(received, 0);
    // The session counts the frames it takes; this window sees them later,
    // and on a busy machine bunched, so its own count is only a lower bound
    // of the rate. No rate can beat the camera's 20 frames a second.
    EXPECT_LE(last.record.frameRate, 220);
    EXPECT_GE(last.record.frameRate, received / 2)
        << "frames received in the last " << window.count() << " ms: " << counted;
}

TEST_F(PreviewModes, CallbackBufferOneByteShortReportsFiveForEveryFrame) {
    std::vector<uint8_t> buffer(656 * 3 * 494 - 1);
    streamWithCallbackUntilThreeNotifications(buffer);
    for (const Notification& n : notifications) {
        EXPECT_EQ(n.wParam, 0u);
        EXPECT_EQ(n.lParam, 5);
    }
}

TEST_F(PreviewModes, TopLevelPreviewShowsRowZeroAtTheTop) {
    ASSERT_EQ(Tavrin_Preview(handle_), 1);
    const HWND window = api::lookupSession(handle_)->previewWindow();
    std::vector<uint8_t> frame(656 * 3 * 494);
    pumpMessagesUntil([&] {
        return Tavrin_GetImage(handle_, frame.data(), static_cast<int32_t>(frame.size()), 1) == 1;
    });
    Tavrin_StopPreview(handle_);  // the window keeps the last frame
    std::vector<uint8_t> shown(656 * 3 * 494);
    int width = 0;
    int height = 0;
    ASSERT_EQ(GetWindowPixels(window, shown.data(), 656 * 3, static_cast<int>(shown.size()), &width,
                              &height),
              494);
    EXPECT_EQ(width, 656);
    EXPECT_EQ(shown, frame);
}

TEST_F(PreviewModes, ChildPreviewGoesWhereTheApplicationPutIt) {
    ASSERT_EQ(Tavrin_SetPreviewWindow(handle_, application_, 10, 20, 328, 247), 1);
    ASSERT_EQ(Tavrin_Preview(handle_), 1);
    const HWND child = api::lookupSession(handle_)->previewWindow();
    EXPECT_EQ(GetParent(child), application_);
    RECT placed{};
    GetWindowRect(child, &placed);
    EXPECT_EQ(placed.left, 10);
    EXPECT_EQ(placed.top, 20);
    EXPECT_EQ(placed.right - placed.left, 328);
    Tavrin_Close(handle_);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(PreviewModes, WindowTooLargeForADisplayImageStreamsBlank) {
    // 27000 x 27000 pixels of 24 bits pass the bitmap size limit: there is
    // no display image, but the stream runs and frames reach the application.
    ASSERT_EQ(Tavrin_SetPreviewWindow(handle_, application_, 0, 0, 27000, 27000), 1);
    ASSERT_EQ(Tavrin_Preview(handle_), 1);
    std::vector<uint8_t> frame(656 * 3 * 494);
    bool got = false;
    pumpMessagesUntil([&] {
        got = Tavrin_GetImage(handle_, frame.data(), static_cast<int32_t>(frame.size()), 1) == 1;
        return got;
    });
    EXPECT_TRUE(got);
    std::vector<int32_t> codes = takeErrors();
    std::erase(codes, 0);
    EXPECT_TRUE(codes.empty());
}

}  // namespace
}  // namespace tavrin::testing
