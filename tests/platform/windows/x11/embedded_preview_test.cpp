// A preview inside a window of another toolkit: WindowFromX11 wraps the
// application's X window, and a preview created with it as the parent is
// a child X window at the preview rectangle, drawn by the presenter.
#include <gtest/gtest.h>

#include "camera_on_display.h"
#include "display_fixture.h"

namespace tavrin::testing {
namespace {

using EmbeddedPreview = DisplayTest;

constexpr uint32_t kApplicationGrey = 0x404040;

TEST_F(EmbeddedPreview, ShowsTheFramesAtItsRectangleInsideTheApplicationsWindow) {
    const xcb_window_t application = client_->createWindow(50, 40, 500, 400, kApplicationGrey);
    const HWND parent = keep(WindowFromX11(application));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(WindowFromX11(application), parent);
    RECT client{};
    GetClientRect(parent, &client);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 400);

    CameraOnDisplay camera;
    ASSERT_EQ(Tavrin_SetPreviewWindow(camera.handle(), parent, 40, 30, 328, 247), 1);
    ASSERT_EQ(Tavrin_Preview(camera.handle()), 1);
    const HWND preview = camera.previewWindow();
    EXPECT_EQ(GetParent(preview), parent);
    EXPECT_TRUE(eventually([&] {
        int width = 0;
        int height = 0;
        const std::vector<uint8_t> held = libraryPixels(preview, width, height);
        return width == 328 && height == 247 && !held.empty() &&
               client_->pixels(application, 40, 30, 328, 247) == held;
    }));
    // Around it the application's own window shows as it was.
    const std::vector<uint8_t> corner = client_->pixels(application, 5, 5, 1, 1);
    EXPECT_EQ(corner, (std::vector<uint8_t>{0x40, 0x40, 0x40}));

    // The application's window grows: its stand-in follows.
    client_->resize(application, 640, 480);
    EXPECT_TRUE(eventually([&] {
        GetClientRect(parent, &client);
        return client.right == 640 && client.bottom == 480;
    }));
}

TEST_F(EmbeddedPreview, NoHandleStandsForAWindowTheServerDoesNotKnow) {
    EXPECT_EQ(WindowFromX11(0), nullptr);
    const xcb_window_t gone = client_->createWindow(0, 0, 10, 10, 0);
    client_->destroyWindow(gone);
    EXPECT_EQ(WindowFromX11(gone), nullptr);
}

TEST_F(EmbeddedPreview, WithoutADisplayThePreviewInsideDrawsIntoMemory) {
    setenv("TAVRIN_DISPLAY", "off", 1);
    const HWND parent = keep(WindowFromX11(0x200001));
    ASSERT_NE(parent, nullptr);
    CameraOnDisplay camera;
    ASSERT_EQ(Tavrin_SetPreviewWindow(camera.handle(), parent, 0, 0, 328, 247), 1);
    ASSERT_EQ(Tavrin_Preview(camera.handle()), 1);
    const HWND preview = camera.previewWindow();
    EXPECT_EQ(platform::displayWindowOf(preview), 0u);
    // Frames arrive in the window's pixels: something other than black.
    EXPECT_TRUE(eventually([&] {
        int width = 0;
        int height = 0;
        const std::vector<uint8_t> held = libraryPixels(preview, width, height);
        return width == 328 &&
               std::any_of(held.begin(), held.end(), [](uint8_t v) { return v != 0; });
    }));
}

}  // namespace
}  // namespace tavrin::testing
