// Windows of the platform shown on an X server of the test's own, with a
// client of the test's own to look at the screen and act on it.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/win_types.h"
#include "platform/windows/screen_presenter.h"
#include "support/test_windows.h"
#include "x_test_client.h"
#include "xvfb_server.h"

namespace tavrin::testing {

constexpr DWORD kTopLevelStyle = kTestTopLevelStyle;
constexpr char kWindowClass[] = "DisplayTestWindow";

// Threads of this process now.
inline int threadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(tasks);
    }
    return count;
}

// A top-level window of the calling thread with a client area of width x
// height, created visible (or not).
inline HWND createTopLevel(int width, int height, const char* title = "",
                           DWORD style = kTopLevelStyle) {
    return createSizedTopLevel(kWindowClass, width, height, style, 100, 80, title);
}

// Paints the client area of window with a pattern that differs in every
// pixel's neighbourhood and with seed, through a 24-bit bitmap and BitBlt.
inline void paintPattern(HWND window, int width, int height, int seed) {
    EXPECT_TRUE(blitPicture(window, width, height, [seed](int column, int row, BYTE* pixel) {
        pixel[0] = static_cast<BYTE>(column * 3 + seed);
        pixel[1] = static_cast<BYTE>(row * 5 + seed * 7);
        pixel[2] = static_cast<BYTE>((column ^ row) + seed * 13);
    }));
}

// B, G, R of the window's client area as the library holds it.
inline std::vector<uint8_t> libraryPixels(HWND window, int& width, int& height) {
    GetWindowPixels(window, nullptr, 0, 0, &width, &height);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    if (GetWindowPixels(window, pixels.data(), width * 3, static_cast<int>(pixels.size()), nullptr,
                        nullptr) != height) {
        pixels.clear();
    }
    return pixels;
}

class DisplayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { registerWindowClass(kWindowClass); }

    void SetUp() override {
        unsetenv("TAVRIN_DISPLAY");
        unsetenv("TAVRIN_DISPLAY_MODULE");
        startServer();
    }
    void TearDown() override {
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
            DestroyWindow(*it);
        }
        client_.reset();
        server_.reset();
        unsetenv("TAVRIN_DISPLAY");
        unsetenv("TAVRIN_DISPLAY_MODULE");
    }

    virtual std::vector<std::string> serverArguments() const { return {}; }

    void startServer() {
        server_ = std::make_unique<XvfbServer>(serverArguments());
        ASSERT_TRUE(server_->running()) << "Xvfb did not start (scripts/setup.sh installs it)";
        client_ = std::make_unique<XTestClient>(server_->display());
        ASSERT_TRUE(client_->connected());
    }

    HWND keep(HWND window) {
        EXPECT_NE(window, nullptr);
        windows_.push_back(window);
        return window;
    }

    // Whether the X server shows exactly what the library holds for the
    // window, soon.
    bool screenShowsWindow(HWND window) {
        return eventually([&] {
            int width = 0;
            int height = 0;
            const std::vector<uint8_t> held = libraryPixels(window, width, height);
            const uint32_t id = platform::displayWindowOf(window);
            return id != 0 && !held.empty() && client_->pixels(id, 0, 0, width, height) == held;
        });
    }

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XTestClient> client_;
    std::vector<HWND> windows_;
};

}  // namespace tavrin::testing
