// Window surfaces: what is drawn into a window's device context is what its
// pixels read back, with child windows drawing into their parent's picture.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/win_types.h"
#include "platform/gdi/gdi_bitmap.h"
#include "platform/gdi/gdi_blit.h"
#include "platform/windows/window_device_context.h"
#include "support/test_windows.h"

namespace {

using tavrin::platform::GetDC;
using tavrin::platform::ReleaseDC;

using tavrin::testing::blitPicture;
using tavrin::testing::createSizedTopLevel;
using tavrin::testing::registerWindowClass;

// Children are created visible and clip their siblings.
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

class WindowDrawing : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { registerWindowClass("WindowDrawingTest"); }
    // Reverse creation order destroys children before their parents.
    void TearDown() override {
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
            DestroyWindow(*it);
        }
    }

    // A top-level window whose client area is width x height.
    HWND topLevel(int width, int height) {
        return keep(createSizedTopLevel("WindowDrawingTest", width, height));
    }
    HWND child(HWND parent, int x, int y, int width, int height) {
        return keep(CreateWindowExA(0, "WindowDrawingTest", "", kChildStyle, x, y, width, height,
                                    parent, nullptr, nullptr, nullptr));
    }
    // A null handle fails the test but is still stored, so TearDown calls DestroyWindow on it as
    // well.
    HWND keep(HWND window) {
        EXPECT_NE(window, nullptr);
        windows_.push_back(window);
        return window;
    }

    // Fills the client area of window with one B, G, R colour through a
    // 24-bit bitmap and BitBlt.
    static void paint(HWND window, int width, int height, BYTE blue, BYTE green, BYTE red) {
        // The per-pixel callback ignores x and y and writes bytes in blue, green, red order.
        EXPECT_TRUE(blitPicture(window, width, height, [&](int, int, BYTE* pixel) {
            pixel[0] = blue, pixel[1] = green, pixel[2] = red;
        }));
    }

    // Rows of 3-byte pixels packed with no padding, so a row is width * 3 bytes. For width 100,
    // at(10, 5) is byte (5 * 100 + 10) * 3 = 1530.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<BYTE> pixels;
        const BYTE* at(int x, int y) const {
            return &pixels[static_cast<size_t>(y * width + x) * 3];
        }
    };
    static Picture read(HWND window) {
        Picture picture;
        // The first call passes no buffer and only reports the size. The second copies rows at a
        // stride of width * 3 into a buffer of exactly that size.
        GetWindowPixels(window, nullptr, 0, 0, &picture.width, &picture.height);
        picture.pixels.resize(static_cast<size_t>(picture.width * picture.height * 3));
        GetWindowPixels(window, picture.pixels.data(), picture.width * 3,
                        static_cast<int>(picture.pixels.size()), nullptr, nullptr);
        return picture;
    }

  private:
    std::vector<HWND> windows_;
};

TEST_F(WindowDrawing, TopLevelClientAreaHasTheAdjustedSize) {
    const HWND window = topLevel(656, 494);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 656);
    EXPECT_EQ(client.bottom, 494);
    // The screen must be larger than the client area requested.
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 656);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 494);
}

TEST_F(WindowDrawing, ChildDrawsIntoItsParentAtItsPlace) {
    // The child covers parent pixels x 10..29 and y 5..14. So (10,5) and (29,14) are its corners,
    // and (9,5), (30,14) and (10,15) lie just outside and stay black.
    const HWND parent = topLevel(100, 50);
    const HWND inner = child(parent, 10, 5, 20, 10);
    paint(inner, 20, 10, 1, 2, 3);
    const Picture picture = read(parent);
    ASSERT_EQ(picture.width, 100);
    ASSERT_EQ(picture.height, 50);
    EXPECT_EQ(picture.at(10, 5)[2], 3);
    EXPECT_EQ(picture.at(29, 14)[0], 1);
    EXPECT_EQ(picture.at(9, 5)[2], 0);
    EXPECT_EQ(picture.at(30, 14)[2], 0);
    EXPECT_EQ(picture.at(10, 15)[2], 0);
    // The child's own picture is just its 20 by 10 area, with green 2 down to its last pixel.
    const Picture own = read(inner);
    EXPECT_EQ(own.width, 20);
    EXPECT_EQ(own.at(19, 9)[1], 2);
}

TEST_F(WindowDrawing, ParentClipsItsChild) {
    const HWND parent = topLevel(100, 50);
    // At (90,45) only 10 by 5 of the 20 by 10 child falls inside the parent. So (99,49) shows its
    // paint, while (89,49) is just left of it and stays black.
    const HWND inner = child(parent, 90, 45, 20, 10);
    paint(inner, 20, 10, 9, 9, 9);
    const Picture picture = read(parent);
    EXPECT_EQ(picture.at(99, 49)[0], 9);
    EXPECT_EQ(picture.at(89, 49)[0], 0);
}

TEST_F(WindowDrawing, VisibilityFollowsTheParent) {
    const HWND parent = topLevel(40, 30);
    const HWND inner = child(parent, 0, 0, 10, 10);
    EXPECT_TRUE(IsWindowVisible(inner));
    ShowWindow(parent, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(inner));
    ShowWindow(parent, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(inner));
}

TEST_F(WindowDrawing, ResizingATopLevelWindowResizesItsSurface) {
    const HWND window = topLevel(40, 30);
    RECT outer{};
    // Growing the whole window by 10 and 20 keeps the same frame, so the 40 by 30 client area
    // becomes 50 by 50 and the surface read back follows.
    GetWindowRect(window, &outer);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + 10,
                             outer.bottom - outer.top + 20, SWP_NOMOVE | SWP_NOZORDER));
    const Picture picture = read(window);
    EXPECT_EQ(picture.width, 50);
    EXPECT_EQ(picture.height, 50);
}

// A child that moves or shrinks leaves its parent's black background
// where it no longer stands, and its picture where it still does (until it
// draws again).
TEST_F(WindowDrawing, AChildLeavesBlackWhereItNoLongerStands) {
    struct Case {
        const char* name;
        RECT after;
        POINT cleared;
        POINT kept;
    };
    // The child first covers x 20..39 and y 10..29. Each cleared point lies in that old area but
    // outside the new rectangle; each kept point lies in both.
    const Case cases[] = {
        {"moved right", {30, 10, 50, 30}, {15, 20}, {35, 20}},
        {"moved down", {20, 25, 40, 45}, {30, 12}, {30, 27}},
        {"shrunk", {20, 10, 30, 20}, {35, 25}, {25, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND parent = topLevel(80, 60);
        const HWND inner = child(parent, 20, 10, 20, 20);
        paint(inner, 20, 20, 7, 7, 7);
        ASSERT_TRUE(MoveWindow(inner, c.after.left, c.after.top, c.after.right - c.after.left,
                               c.after.bottom - c.after.top, TRUE));
        const Picture picture = read(parent);
        EXPECT_EQ(picture.at(c.cleared.x, c.cleared.y)[0], 0);
        EXPECT_EQ(picture.at(c.kept.x, c.kept.y)[0], 7);
    }
}

TEST_F(WindowDrawing, DeviceContextOfAGoneWindowDrawsNothing) {
    const HWND window = topLevel(10, 10);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    DestroyWindow(window);
    HDC memory = CreateCompatibleDC(nullptr);
    // A device context of a destroyed window can no longer be drawn into. After release, the
    // handle yields neither a new context nor any pixel rows.
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, memory, 0, 0, SRCCOPY));
    DeleteDC(memory);
    ReleaseDC(window, dc);
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_EQ(GetWindowPixels(window, nullptr, 0, 0, nullptr, nullptr), 0);
}

TEST(ModuleHandles, SdkModuleAnswersToItsName) {
    // A null name gives the program's own module. The other lookups show that the module name
    // matches without regard to case, and that an unknown name yields null.
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(GetModuleHandleA("TavrinSdk_USB3_730QV.dll"), nullptr);
    EXPECT_NE(GetModuleHandleA("tavrinsdk_usb3_730qv.DLL"), nullptr);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
}

}  // namespace
