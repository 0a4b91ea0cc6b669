// What the X server shows of a window is exactly what the library holds
// for it: painted windows, a streaming preview at the frame's size and
// after the user resized it, and a window uncovered while nothing draws.
// Through shared memory, and through plain requests on a server without it.
#include <gtest/gtest.h>

#include "camera_on_display.h"
#include "display_fixture.h"

namespace tavrin::testing {
namespace {

struct Transport {
    const char* name;
    std::vector<std::string> serverArguments;
    bool sharedMemory;
};

class PresentedPixels : public DisplayTest, public ::testing::WithParamInterface<Transport> {
  protected:
    std::vector<std::string> serverArguments() const override { return GetParam().serverArguments; }
};

TEST_P(PresentedPixels, APaintedWindowIsShownExactlyAfterEveryChange) {
    const HWND window = keep(createTopLevel(300, 200));
    for (int seed = 0; seed < 3; ++seed) {
        paintPattern(window, 300, 200, seed);
        ASSERT_TRUE(screenShowsWindow(window)) << "after painting " << seed;
    }
    TavrinPresenterStats stats{};
    ASSERT_TRUE(platform::presenterStatistics(stats));
    EXPECT_EQ(stats.sharedMemory != 0, GetParam().sharedMemory);
    EXPECT_GE(stats.imagesComplete, 3u);
}

TEST_P(PresentedPixels, AnUncoveredWindowIsRepaintedFromItsSurface) {
    const HWND window = keep(createTopLevel(160, 120));
    paintPattern(window, 160, 120, 5);
    ASSERT_TRUE(screenShowsWindow(window));
    const XTestClient::Geometry place = client_->geometry(platform::displayWindowOf(window));
    // Another client's window covers it and goes; nothing draws meanwhile.
    const xcb_window_t cover =
        client_->createWindow(place.x - 10, place.y - 10, 100, 100, 0xFF0000);
    client_->raise(cover);
    client_->destroyWindow(cover);
    EXPECT_TRUE(screenShowsWindow(window));
}

TEST_P(PresentedPixels, APreviewShowsItsFramesAtTheFrameSizeAndAfterTheUserResizesIt) {
    CameraOnDisplay camera;
    const TavrinCamera handle = camera.handle();
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(Tavrin_Preview(handle), 1);
    const HWND preview = camera.previewWindow();
    RECT client{};
    GetClientRect(preview, &client);
    EXPECT_EQ(client.right, Tavrin_Width(handle));
    EXPECT_EQ(client.bottom, Tavrin_Height(handle));
    EXPECT_TRUE(screenShowsWindow(preview));

    // The user drags the window's corner (here the window manager's
    // request, made by the test's client).
    const uint32_t id = platform::displayWindowOf(preview);
    client_->resize(id, 400, 300);
    EXPECT_TRUE(eventually([&] {
        GetClientRect(preview, &client);
        return client.right == 400 && client.bottom == 300;
    }));
    MSG msg{};
    EXPECT_TRUE(
        eventually([&] { return PeekMessageA(&msg, preview, WM_SIZE, WM_SIZE, PM_REMOVE); }));
    EXPECT_EQ(msg.lParam, MAKELPARAM(400, 300));
    EXPECT_TRUE(screenShowsWindow(preview));
}

INSTANTIATE_TEST_SUITE_P(
    Transports, PresentedPixels,
    ::testing::Values(Transport{"SharedMemory", {}, true},
                      Transport{"PlainRequests", {"-extension", "MIT-SHM"}, false}),
    [](const ::testing::TestParamInfo<Transport>& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin::testing
