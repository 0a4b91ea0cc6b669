// Window placement at the ends of the 32-bit range: a window's edges are the
// exact sums of what the caller gave, limited to the range, and drawing into
// such a window reaches exactly the pixels of its parent that it covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/win_types.h"
#include "support/extreme_placements.h"
#include "support/test_windows.h"

namespace {

using tavrin::testing::Placement;

constexpr int kMax = std::numeric_limits<int32_t>::max();
constexpr int kMin = std::numeric_limits<int32_t>::min();

constexpr DWORD kTopLevelStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
// A child with a frame of its own, so that its frame is added to extreme
// positions too.
constexpr DWORD kFramedChildStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW;

constexpr int kParentWidth = 100;
constexpr int kParentHeight = 50;
constexpr int kPaintSize = 4;

// Positions and sizes at the ends of the range, alone and together, and
// sums that leave the range upwards and downwards.
constexpr Placement kPlacements[] = {
    {"BelowTheLargestY", 0, kMax, 10, 10},
    {"RightOfTheLargestX", kMax, 0, 10, 10},
    {"JustInsideTheLargestCorner", kMax - 20, kMax - 40, 10, 10},
    {"EverythingLargest", kMax, kMax, kMax, kMax},
    {"LargestSizesFromInsideTheParent", 1, 1, kMax, kMax},
    {"EverythingSmallest", kMin, kMin, kMin, kMin},
    {"SmallestPositionsLargestSizes", kMin, kMin, kMax, kMax},
    {"SmallestSizesLeftOfZero", -10, -10, kMin + 1, kMin + 1},
    {"SmallestSizesAtLargestPositions", kMax, kMax, kMin, kMin},
};

LONG limited(int64_t value) {
    return static_cast<LONG>(std::clamp<int64_t>(value, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

// CreateWindowExA takes CW_USEDEFAULT (the smallest value) as 0.
int64_t defaulted(int value) {
    return value == CW_USEDEFAULT ? 0 : value;
}

RECT createdAt(const Placement& p) {
    const int64_t x = defaulted(p.x);
    const int64_t y = defaulted(p.y);
    return RECT{limited(x), limited(y), limited(x + defaulted(p.width)),
                limited(y + defaulted(p.height))};
}

// SetWindowPos and MoveWindow take a negative size as 0.
RECT movedTo(const Placement& p) {
    return RECT{p.x, p.y, limited(int64_t{p.x} + std::max(p.width, 0)),
                limited(int64_t{p.y} + std::max(p.height, 0))};
}

// The frame that a style adds around the client area.
RECT frameOf(DWORD style) {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    return frame;
}

int64_t clientExtent(LONG low, LONG high, LONG frameLow, LONG frameHigh) {
    return std::clamp<int64_t>(int64_t{high} - low - (int64_t{frameHigh} - frameLow), 0,
                               std::numeric_limits<LONG>::max());
}

class WindowGeometry : public ::testing::TestWithParam<Placement> {
  protected:
    static void SetUpTestSuite() { tavrin::testing::registerWindowClass("WindowGeometryTest"); }
    void TearDown() override {
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
            DestroyWindow(*it);
        }
    }

    HWND create(DWORD style, int x, int y, int width, int height, HWND parent) {
        const HWND window = CreateWindowExA(0, "WindowGeometryTest", "", style, x, y, width, height,
                                            parent, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        windows_.push_back(window);
        return window;
    }
    // A top-level window whose client area is kParentWidth x kParentHeight.
    HWND parent() {
        const RECT frame = frameOf(kTopLevelStyle);
        return create(kTopLevelStyle, 0, 0, kParentWidth + frame.right - frame.left,
                      kParentHeight + frame.bottom - frame.top, nullptr);
    }

    // The window's rectangle and client size are those of placed for its
    // style.
    static void expectPlaced(HWND window, DWORD style, const RECT& placed) {
        RECT rect{};
        ASSERT_TRUE(GetWindowRect(window, &rect));
        EXPECT_EQ(rect.left, placed.left);
        EXPECT_EQ(rect.top, placed.top);
        EXPECT_EQ(rect.right, placed.right);
        EXPECT_EQ(rect.bottom, placed.bottom);
        const RECT frame = frameOf(style);
        RECT client{};
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, clientExtent(placed.left, placed.right, frame.left, frame.right));
        EXPECT_EQ(client.bottom, clientExtent(placed.top, placed.bottom, frame.top, frame.bottom));
    }

    // Paints a kPaintSize square at the client origin of window in white.
    static void paintCorner(HWND window) {
        tavrin::testing::blitPicture(window, kPaintSize, kPaintSize, [](int, int, BYTE* pixel) {
            std::fill_n(pixel, 3, BYTE{255});
        });
    }

    // The parent's pixels after painting the corner of a framed child placed
    // at placed: white exactly where the painted square, cut to the child's
    // client area, falls inside the parent.
    static void expectCornerShownInParent(HWND parent, const RECT& placed) {
        const RECT frame = frameOf(kFramedChildStyle);
        const int64_t originX = int64_t{placed.left} - frame.left;
        const int64_t originY = int64_t{placed.top} - frame.top;
        const int64_t paintedWidth = std::min<int64_t>(
            kPaintSize, clientExtent(placed.left, placed.right, frame.left, frame.right));
        const int64_t paintedHeight = std::min<int64_t>(
            kPaintSize, clientExtent(placed.top, placed.bottom, frame.top, frame.bottom));
        std::vector<BYTE> shown(kParentWidth * kParentHeight * 3);
        ASSERT_EQ(GetWindowPixels(parent, shown.data(), kParentWidth * 3,
                                  static_cast<int>(shown.size()), nullptr, nullptr),
                  kParentHeight);
        for (int y = 0; y < kParentHeight; ++y) {
            for (int x = 0; x < kParentWidth; ++x) {
                const bool inside = x >= originX && x < originX + paintedWidth && y >= originY &&
                                    y < originY + paintedHeight;
                ASSERT_EQ(shown[(y * kParentWidth + x) * 3], inside ? 255 : 0)
                    << "parent pixel " << x << "," << y;
            }
        }
    }

  private:
    std::vector<HWND> windows_;
};

TEST_P(WindowGeometry, TopLevelWindowIsCreatedAndMovedWithinTheRange) {
    const Placement& p = GetParam();
    const HWND window = create(kTopLevelStyle, p.x, p.y, p.width, p.height, nullptr);
    expectPlaced(window, kTopLevelStyle, createdAt(p));
    // A surface too large to hold shows no pixels, and a stride that cannot
    // hold a row copies none.
    int width = -1;
    int height = -1;
    std::vector<BYTE> small(kPaintSize * kPaintSize * 3);
    const int rows = GetWindowPixels(window, small.data(), kPaintSize * 3,
                                     static_cast<int>(small.size()), &width, &height);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(width, client.right);
    EXPECT_EQ(height, client.bottom);
    if (width > kPaintSize) {
        EXPECT_EQ(rows, 0);
    }

    const HWND moved = create(kTopLevelStyle, 0, 0, 200, 100, nullptr);
    ASSERT_TRUE(SetWindowPos(moved, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER));
    expectPlaced(moved, kTopLevelStyle, movedTo(p));
    ASSERT_TRUE(MoveWindow(window, p.x, p.y, p.width, p.height, TRUE));
    expectPlaced(window, kTopLevelStyle, movedTo(p));
}

TEST_P(WindowGeometry, FramedChildDrawsOnlyWhereItCoversItsParent) {
    const Placement& p = GetParam();
    const HWND outer = parent();
    const HWND created = create(kFramedChildStyle, p.x, p.y, p.width, p.height, outer);
    expectPlaced(created, kFramedChildStyle, createdAt(p));
    paintCorner(created);
    expectCornerShownInParent(outer, createdAt(p));
}

TEST_P(WindowGeometry, MovedFramedChildDrawsOnlyWhereItCoversItsParent) {
    const Placement& p = GetParam();
    const HWND outer = parent();
    const HWND moved = create(kFramedChildStyle, 5, 5, 40, 40, outer);
    ASSERT_TRUE(SetWindowPos(moved, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER));
    expectPlaced(moved, kFramedChildStyle, movedTo(p));
    paintCorner(moved);
    expectCornerShownInParent(outer, movedTo(p));
}

INSTANTIATE_TEST_SUITE_P(ExtremePlacements, WindowGeometry, ::testing::ValuesIn(kPlacements),
                         tavrin::testing::placementName);

// The frame is added to every edge, each limited to the range on its own.
TEST(AdjustWindowRectEx, EdgesStayWithinTheRange) {
    const RECT frame = frameOf(kTopLevelStyle);
    ASSERT_LT(frame.left, 0);
    ASSERT_GT(frame.right, 0);
    const RECT cases[] = {
        {kMin, kMin, kMax, kMax},
        {kMax, kMax, kMin, kMin},
        {kMin + 1, kMax - 1, kMax - 1, kMin + 1},
        {-10, -10, 10, 10},
    };
    for (const RECT& given : cases) {
        RECT rect = given;
        ASSERT_TRUE(AdjustWindowRectEx(&rect, kTopLevelStyle, FALSE, 0));
        EXPECT_EQ(rect.left, limited(int64_t{given.left} + frame.left));
        EXPECT_EQ(rect.top, limited(int64_t{given.top} + frame.top));
        EXPECT_EQ(rect.right, limited(int64_t{given.right} + frame.right));
        EXPECT_EQ(rect.bottom, limited(int64_t{given.bottom} + frame.bottom));
    }
}

}  // namespace
