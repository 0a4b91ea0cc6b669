// A child preview window at a placement at the ends of the 32-bit range:
// Tavrin_SetPreviewWindow takes any rectangle, and the preview that follows
// streams into a window placed as the platform places any child window
// there, without drawing outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api/handle_table.h"
#include "session/session_fixture.h"
#include "support/extreme_placements.h"
#include "support/test_windows.h"

namespace tavrin::testing {
namespace {

constexpr int kMax = std::numeric_limits<int32_t>::max();
constexpr int kMin = std::numeric_limits<int32_t>::min();
constexpr const char* kApplicationClass = "PreviewPlacementApplication";
constexpr int kApplicationWidth = 200;
constexpr int kApplicationHeight = 100;
constexpr DWORD kPreviewStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

constexpr Placement kPlacements[] = {
    {"BelowTheLargestY", 0, kMax, 10, 10},
    {"FrameWidthPastTheLargestX", kMax - 300, 0, 656, 494},
    {"EverythingLargest", kMax, kMax, kMax, kMax},
    {"LargestSizesFromInsideTheParent", 1, 1, kMax, kMax},
    {"EverythingSmallest", kMin, kMin, kMin, kMin},
    {"SmallestSizesLeftOfZero", -10, -10, kMin + 1, kMin + 1},
    {"SmallestSizesAtLargestPositions", kMax, kMax, kMin, kMin},
};

class PreviewPlacement : public ApplicationSessionTest,
                         public ::testing::WithParamInterface<Placement> {
  protected:
    void SetUp() override {
        registerWindowClass(kApplicationClass);
        openBeside(createSizedTopLevel(kApplicationClass, kApplicationWidth, kApplicationHeight));
    }

    // Where the platform puts a child window of the application created at
    // the placement.
    RECT platformPlacement(const Placement& p) const {
        const HWND reference =
            CreateWindowExA(0, kApplicationClass, "", kPreviewStyle, p.x, p.y, p.width, p.height,
                            application_, nullptr, nullptr, nullptr);
        RECT rect{};
        EXPECT_TRUE(GetWindowRect(reference, &rect));
        DestroyWindow(reference);
        return rect;
    }
};

TEST_P(PreviewPlacement, PreviewStreamsIntoAChildWindowPlacedWithinTheRange) {
    const Placement& p = GetParam();
    ASSERT_EQ(Tavrin_SetPreviewWindow(handle_, application_, p.x, p.y, p.width, p.height), 1);
    ASSERT_EQ(Tavrin_Preview(handle_), 1);
    const HWND preview = api::lookupSession(handle_)->previewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(GetParent(preview), application_);

    // Several frames pass through the drawing, whatever it can show of them.
    std::vector<uint8_t> frame(656 * 3 * 494);
    int frames = 0;
    pumpMessagesUntil([&] {
        frames += Tavrin_GetImage(handle_, frame.data(), static_cast<int32_t>(frame.size()), 1);
        return frames >= 3;
    });
    EXPECT_GE(frames, 3);
    std::vector<int32_t> codes = takeErrors();
    EXPECT_TRUE(codes.empty()) << "first code " << (codes.empty() ? 0 : codes.front());
    EXPECT_EQ(Tavrin_StopPreview(handle_), 1);

    RECT placed{};
    ASSERT_TRUE(GetWindowRect(preview, &placed));
    const RECT expected = platformPlacement(p);
    EXPECT_EQ(placed.left, expected.left);
    EXPECT_EQ(placed.top, expected.top);
    EXPECT_EQ(placed.right, expected.right);
    EXPECT_EQ(placed.bottom, expected.bottom);

    // None of these windows shows a frame inside the application's client
    // area (each is outside it or too large for a display image), so the
    // application's own pixels stay black.
    std::vector<BYTE> shown(kApplicationWidth * kApplicationHeight * 3);
    ASSERT_EQ(GetWindowPixels(application_, shown.data(), kApplicationWidth * 3,
                              static_cast<int>(shown.size()), nullptr, nullptr),
              kApplicationHeight);
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](BYTE b) { return b == 0; }));

    EXPECT_EQ(Tavrin_Close(handle_), 1);
    EXPECT_FALSE(IsWindow(preview));
}

INSTANTIATE_TEST_SUITE_P(ExtremePlacements, PreviewPlacement, ::testing::ValuesIn(kPlacements),
                         placementName);

}  // namespace
}  // namespace tavrin::testing
