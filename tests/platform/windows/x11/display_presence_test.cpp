// Whether windows go to the screen: with a display they do, through the
// module the library loads beside itself; without one, with the display
// turned off, with a server that refuses or without the module they stay
// in memory, working as ever, and nothing is printed or left running.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display_fixture.h"

namespace tavrin::testing {
namespace {

struct HeadlessCase {
    const char* name;
    std::function<void()> arrange;
};

class HeadlessDisplay : public DisplayTest, public ::testing::WithParamInterface<HeadlessCase> {};

TEST_P(HeadlessDisplay, WindowsStayInMemoryAndWorkAsBefore) {
    GetParam().arrange();
    const int threadsBefore = threadCount();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    const HWND window = keep(createTopLevel(64, 48));
    paintPattern(window, 64, 48, 3);
    EXPECT_EQ(platform::displayWindowOf(window), 0u);
    EXPECT_EQ(threadCount(), threadsBefore);
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> pixels = libraryPixels(window, width, height);
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    // Row 10, column 20 of the pattern.
    EXPECT_EQ(pixels[(10 * 64 + 20) * 3], static_cast<uint8_t>(20 * 3 + 3));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessDisplay,
    ::testing::Values(HeadlessCase{"WithoutDisplay", [] { unsetenv("DISPLAY"); }},
                      HeadlessCase{"TurnedOff", [] { setenv("TAVRIN_DISPLAY", "off", 1); }},
                      HeadlessCase{"RefusedConnection", [] { setenv("DISPLAY", ":65000", 1); }},
                      HeadlessCase{"WithoutModule",
                                   [] {
                                       setenv("TAVRIN_DISPLAY_MODULE",
                                              "/nonexistent/libTavrinSdk-display.so.1", 1);
                                   }}),
    [](const ::testing::TestParamInfo<HeadlessCase>& info) { return info.param.name; });

using ShownWindow = DisplayTest;

TEST_F(ShownWindow, TakesTheRealScreenAndShowsTheTopLevelWindowWithItsTitle) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    const HWND window = keep(createTopLevel(200, 120, "Kamera \xC3\xBC"));
    paintPattern(window, 200, 120, 1);
    ASSERT_TRUE(screenShowsWindow(window));
    const uint32_t id = platform::displayWindowOf(window);
    RECT rect{};
    GetWindowRect(window, &rect);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, kTopLevelStyle, FALSE, 0);
    const XTestClient::Geometry geometry = client_->geometry(id);
    EXPECT_EQ(geometry.x, rect.left - frame.left);
    EXPECT_EQ(geometry.y, rect.top - frame.top);
    EXPECT_EQ(geometry.width, 200);
    EXPECT_EQ(geometry.height, 120);
    EXPECT_EQ(client_->property(id, "_NET_WM_NAME"), "Kamera \xC3\xBC");
    SetWindowTextA(window, "Preview");
    EXPECT_TRUE(eventually([&] { return client_->property(id, "_NET_WM_NAME") == "Preview"; }));
}

TEST_F(ShownWindow, TheDisplayThreadEndsWithTheLastShownWindow) {
    const int threadsBefore = threadCount();
    const HWND first = createTopLevel(40, 30);
    const HWND second = createTopLevel(40, 30);
    EXPECT_NE(platform::displayWindowOf(first), 0u);
    EXPECT_EQ(threadCount(), threadsBefore + 1);
    DestroyWindow(first);
    EXPECT_EQ(threadCount(), threadsBefore + 1);
    DestroyWindow(second);
    EXPECT_EQ(threadCount(), threadsBefore);
    // A window hidden from the start does not connect.
    const HWND hidden = keep(createTopLevel(40, 30, "", WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(platform::displayWindowOf(hidden), 0u);
    EXPECT_EQ(threadCount(), threadsBefore);
    ShowWindow(hidden, SW_SHOW);
    EXPECT_NE(platform::displayWindowOf(hidden), 0u);
}

TEST_F(ShownWindow, WindowsOfAThreadThatEndsLeaveTheScreen) {
    const int threadsBefore = threadCount();
    uint32_t id = 0;
    std::thread owner([&] {
        const HWND window = createTopLevel(40, 30);
        id = platform::displayWindowOf(window);
    });
    owner.join();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(threadCount(), threadsBefore);
}

// A program that ends with windows still on the screen: the library's
// unloading joins the display thread, and the program exits as it asked.
TEST_F(ShownWindow, AProgramThatEndsWithWindowsShownExitsAsItAsked) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const HWND window = createTopLevel(64, 48);
        paintPattern(window, 64, 48, 6);
        std::exit(platform::displayWindowOf(window) != 0 ? 7 : 1);
    }
    int status = 0;
    const bool ended = eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

// Descriptors of this process that a program it starts would inherit.
std::set<int> inheritedDescriptors() {
    std::set<int> inherited;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) {
                inherited.insert(fd);
            }
        }
        closedir(fds);
    }
    return inherited;
}

// The System V shared-memory segments this process made, and whether each
// is marked for removal (SHM_DEST in its mode).
std::vector<bool> ownSegmentsMarkedForRemoval() {
    std::vector<bool> marks;
    std::ifstream list("/proc/sysvipc/shm");
    std::string line;
    std::getline(list, line);  // the heading
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        long key = 0;
        long id = 0;
        unsigned long mode = 0;
        long size = 0;
        long creator = 0;
        fields >> key >> id >> std::oct >> mode >> std::dec >> size >> creator;
        if (creator == getpid()) {
            marks.push_back((mode & 01000) != 0);
        }
    }
    return marks;
}

TEST_F(ShownWindow, LeavesNoDescriptorToChildProgramsAndNoSegmentBehind) {
    const std::set<int> before = inheritedDescriptors();
    const HWND window = createTopLevel(64, 48);
    paintPattern(window, 64, 48, 4);
    ASSERT_TRUE(screenShowsWindow(window));
    EXPECT_EQ(inheritedDescriptors(), before);
    const std::vector<bool> marks = ownSegmentsMarkedForRemoval();
    EXPECT_FALSE(marks.empty());
    for (const bool marked : marks) {
        EXPECT_TRUE(marked);
    }
    // Gone once the server has detached it too.
    DestroyWindow(window);
    EXPECT_TRUE(eventually([] { return ownSegmentsMarkedForRemoval().empty(); }));
}

}  // namespace
}  // namespace tavrin::testing
