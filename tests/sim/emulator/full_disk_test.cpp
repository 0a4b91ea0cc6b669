// Files written from a stream of the emulated camera onto a small file
// system that runs full (a tmpfs of its own): every still format fails
// without leaving a file, a recording keeps the frames that fit in a whole,
// playable file (or is removed when not one fits), and the stream goes on.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "avi_checks.h"
#include "emulator_fixture.h"
#include "support/receiver_window.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kPage = 4096;
constexpr uint64_t kFrameChunk = (656 * 3) * 494 + 8;

std::vector<int32_t> postedCodes;

LRESULT collectCodes(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TAVRIN_MSG_ERROR && lParam != 0) {
        postedCodes.push_back(static_cast<int32_t>(lParam));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class FullDisk : public EmulatorTest {
  protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        small_ = environment_.directory() / "small";
        std::filesystem::create_directories(small_);
        if (::mount("tavrin-full", small_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=6m") != 0) {
            GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
        }
        mounted_ = true;
        window_ = createReceiverWindow("TavrinFullDiskCodes", collectCodes);
        handle_ = Tavrin_Initialize(window_);
        ASSERT_NE(handle_, 0u);
        takeErrors();
        ASSERT_EQ(Tavrin_SetColorMode(handle_, 24), 1);
        ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
        ASSERT_EQ(takeFrames(frame_, 3), 3);
    }

    void TearDown() override {
        if (handle_ != 0) {
            Tavrin_Release(handle_);
            handle_ = 0;
        }
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
        if (mounted_) {
            ::umount2(small_.c_str(), MNT_DETACH);
        }
        EmulatorTest::TearDown();
    }

    // Fills the file system until room bytes (whole pages) are left.
    void leaveRoom(uint64_t room) {
        struct statvfs info {};
        ASSERT_EQ(::statvfs(small_.c_str(), &info), 0);
        const uint64_t free = uint64_t{info.f_bavail} * info.f_frsize;
        ASSERT_GT(free, room);
        const int fd = ::open((small_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::vector<char> zeros(1 << 20);
        for (uint64_t left = free - room; left > 0;) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
            ASSERT_EQ(::write(fd, zeros.data(), chunk), static_cast<ssize_t>(chunk));
            left -= chunk;
        }
        ::close(fd);
    }

    std::vector<std::string> namesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(small_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static void dispatchMessages() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
    }

    // Forgets the codes posted so far, those still waiting in the queue too.
    static void forgetPostedCodes() {
        dispatchMessages();
        postedCodes.clear();
    }

    // Dispatches this thread's messages until code was posted or the time
    // is up.
    static bool codePosted(int32_t code, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            dispatchMessages();
            if (std::find(postedCodes.begin(), postedCodes.end(), code) != postedCodes.end()) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    void expectStreamGoesOn() { EXPECT_EQ(takeFrames(frame_, 10), 10) << "the stream goes on"; }

    std::filesystem::path small_;
    bool mounted_ = false;
    HWND window_ = nullptr;
    std::vector<uint8_t> frame_ = std::vector<uint8_t>(kFrameBytes24);
};

TEST_F(FullDisk, NoStillFormatLeavesAFile) {
    leaveRoom(kPage);
    for (int type = TAVRIN_FILE_BMP; type <= TAVRIN_FILE_TIFF; ++type) {
        const std::string name = (small_ / ("still-" + std::to_string(type))).string();
        EXPECT_EQ(Tavrin_SaveImage(handle_, name.c_str(), type), 0) << "type " << type;
        EXPECT_EQ(namesLeft(), std::vector<std::string>{"filler"}) << "type " << type;
    }
    expectStreamGoesOn();
    std::filesystem::remove(small_ / "filler");
    const std::string png = (small_ / "still.png").string();
    EXPECT_EQ(Tavrin_SaveImage(handle_, png.c_str(), TAVRIN_FILE_PNG), 1) << "with room again";
}

TEST_F(FullDisk, ARecordingKeepsTheFramesThatFit) {
    struct Case {
        uint64_t room;
        size_t frames;  // 0: no file
    };
    // Room for three frames and their index entries, then for the header
    // but not a single frame.
    const Case cases[] = {{(232 + 3 * (kFrameChunk + 16) + 8) / kPage * kPage + kPage, 3},
                          {kPage * 4, 0}};
    for (const Case& c : cases) {
        leaveRoom(c.room);
        forgetPostedCodes();
        const std::string file = (small_ / "full.avi").string();
        ASSERT_EQ(Tavrin_Record(handle_, file.c_str(), 3000, 0), 1);
        EXPECT_TRUE(codePosted(12, 10s)) << "the full disk is reported";
        if (c.frames == 0) {
            EXPECT_FALSE(std::filesystem::exists(file)) << "a recording of no frame is removed";
        } else {
            EXPECT_EQ(expectPlayableAvi(file), c.frames);
        }
        expectStreamGoesOn();
        std::filesystem::remove(file);
        std::filesystem::remove(small_ / "filler");
    }
}

}  // namespace
}  // namespace tavrin::testing
