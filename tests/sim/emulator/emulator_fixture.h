// A test against the camera emulator: the emulator runs as a program of its
// own and the library finds its disk through TAVRIN_DRIVES as drive 1, with
// no simulated camera inside the test program.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavrinSdk.h"
#include "emulator_process.h"
#include "platform/storage/drive_table.h"
#include "support/isolated_environment.h"

namespace tavrin::testing {

class EmulatorTest : public ::testing::Test {
  protected:
    void SetUp() override { startEmulator({}); }

    // Starts (or starts again) the emulator with the flags; skips the test
    // where the machine cannot mount it.
    void startEmulator(const std::vector<std::string>& flags) {
        std::string why;
        if (!emulator_.start(environment_.directory() / "camera", flags, why)) {
            GTEST_SKIP() << why;
        }
        setenv("TAVRIN_DRIVES", ("1=" + emulator_.diskPath()).c_str(), 1);
        unsetenv("TAVRIN_SIM_CAMERAS");
        platform::useEnvironmentDriveTable();
    }

    // Opens a session on the emulated camera and forgets the codes that
    // opening queued (a first run without settings queues one).
    TavrinCamera open() {
        handle_ = Tavrin_Initialize(nullptr);
        EXPECT_NE(handle_, 0u);
        takeErrors();
        return handle_;
    }

    // The queued codes other than 0, newest first; empties the queue.
    std::vector<int32_t> takeErrors() const {
        std::vector<int32_t> codes;
        for (int i = 0; i < 20; ++i) {
            if (const int32_t code = Tavrin_GetLastError(handle_); code != 0) {
                codes.push_back(code);
            }
        }
        return codes;
    }

    // Takes frames with Tavrin_GetImage into frame until count arrived or
    // the time is up; the number taken.
    int takeFrames(std::vector<uint8_t>& frame, int count,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int taken = 0;
        while (taken < count && std::chrono::steady_clock::now() < deadline) {
            if (Tavrin_GetImage(handle_, frame.data(), static_cast<int32_t>(frame.size()), 1) ==
                1) {
                ++taken;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return taken;
    }

    std::string path(const std::string& name) const {
        return (environment_.directory() / name).string();
    }

    void TearDown() override {
        if (handle_ != 0) {
            Tavrin_Release(handle_);
            handle_ = 0;
        }
        platform::useExplicitDriveTable();
        unsetenv("TAVRIN_DRIVES");
        emulator_.stop();
    }

    static constexpr size_t kFrameBytes24 = 656 * 3 * 494;

    IsolatedEnvironment environment_;
    EmulatorProcess emulator_;
    TavrinCamera handle_ = 0;
};

}  // namespace tavrin::testing
