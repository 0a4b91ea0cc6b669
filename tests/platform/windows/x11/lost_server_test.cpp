// The X server goes away in the middle of a stream: the stream goes on in
// memory, the library neither crashes nor prints, stop and release return,
// and the presenter's thread is gone once its windows are.
#include <gtest/gtest.h>

#include "camera_on_display.h"
#include "display_fixture.h"

namespace tavrin::testing {
namespace {

using LostServer = DisplayTest;

TEST_F(LostServer, TheStreamGoesOnInMemoryAndStopsCleanly) {
    const int threadsBefore = threadCount();
    ::testing::internal::CaptureStderr();
    {
        CameraOnDisplay camera(sim::Scene::Kind::Moving);
        ASSERT_EQ(Tavrin_Preview(camera.handle()), 1);
        const HWND preview = camera.previewWindow();
        ASSERT_TRUE(screenShowsWindow(preview));
        client_.reset();
        server_->kill();

        // The moving scene keeps changing the window's pixels.
        int width = 0;
        int height = 0;
        std::vector<uint8_t> before = libraryPixels(preview, width, height);
        EXPECT_TRUE(eventually([&] {
            const std::vector<uint8_t> now = libraryPixels(preview, width, height);
            const bool changed = now != before;
            before = now;
            return changed;
        }));
        // A window made now lives in memory.
        const HWND later = keep(createTopLevel(40, 30));
        paintPattern(later, 40, 30, 1);
        EXPECT_EQ(libraryPixels(later, width, height).size(), 40u * 30u * 3u);
        EXPECT_EQ(Tavrin_StopPreview(camera.handle()), 1);
        EXPECT_TRUE(camera.release());
        DestroyWindow(later);
        windows_.clear();
    }
    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace tavrin::testing
