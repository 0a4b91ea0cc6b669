// The X server goes away in the middle of a stream: the stream goes on in
// memory, the library neither crashes nor prints, stop and release return,
// and the presenter's thread is gone once its windows are.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "camera_on_display.h"
#include "display_fixture.h"
#include "support/signal_disposition.h"

namespace tavrin::testing {
namespace {

struct Loss {
    const char* name;
    std::vector<std::string> serverArguments;
    // The server stops reading first, so that the presenter's requests fill
    // the connection and it waits to write more when the server dies.
    bool stoppedFirst;
};

class LostServer : public DisplayTest, public ::testing::WithParamInterface<Loss> {
  protected:
    std::vector<std::string> serverArguments() const override { return GetParam().serverArguments; }
};

TEST_P(LostServer, TheStreamGoesOnInMemoryAndStopsCleanly) {
    // Writing to the dead server raises SIGPIPE, whose default ends the
    // process: the library keeps it from this one without a handler.
    ASSERT_EQ(Disposition::of(SIGPIPE).handler, reinterpret_cast<void*>(SIG_DFL));
    const long dispositionsBefore = dispositionChanges(SIGPIPE);
    const int threadsBefore = threadCount();
    ::testing::internal::CaptureStderr();
    {
        CameraOnDisplay camera(sim::Scene::Kind::Moving);
        ASSERT_EQ(Tavrin_Preview(camera.handle()), 1);
        const HWND preview = camera.previewWindow();
        ASSERT_TRUE(screenShowsWindow(preview));
        client_.reset();
        if (GetParam().stoppedFirst) {
            server_->pause();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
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
    EXPECT_EQ(dispositionChanges(SIGPIPE), dispositionsBefore);
}

// A server that stops reading and stays: the presenter waits to write to
// it, and the release of the last window cuts the connection after a grace
// period rather than wait for ever.
using StalledServer = DisplayTest;

TEST_F(StalledServer, DoesNotHoldUpTheReleaseOfTheLastWindow) {
    server_.reset();
    server_ = std::make_unique<XvfbServer>(std::vector<std::string>{"-extension", "MIT-SHM"});
    ASSERT_TRUE(server_->running());
    client_ = std::make_unique<XTestClient>(server_->display());
    const int threadsBefore = threadCount();
    {
        CameraOnDisplay camera(sim::Scene::Kind::Moving);
        ASSERT_EQ(Tavrin_Preview(camera.handle()), 1);
        ASSERT_TRUE(screenShowsWindow(camera.previewWindow()));
        client_.reset();
        server_->pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(camera.release());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
    EXPECT_EQ(threadCount(), threadsBefore);
    server_->kill();
}

// Plain requests carry the pictures themselves, a megabyte and more each,
// which fills the connection of a server that has stopped.
INSTANTIATE_TEST_SUITE_P(
    Losses, LostServer,
    ::testing::Values(Loss{"Killed", {}, false},
                      Loss{"StoppedThenKilled", {"-extension", "MIT-SHM"}, true}),
    [](const ::testing::TestParamInfo<Loss>& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin::testing
