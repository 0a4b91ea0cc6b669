// A camera session opened through the exports against a simulated camera on
// drive 2, in an isolated environment.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TavrinSdk.h"
#include "platform/registry/registry.h"
#include "sim/simulated_camera.h"
#include "support/isolated_environment.h"

namespace tavrin::testing {

constexpr const char* kSettingsKey = "Software\\Korvel\\Tavrin730QV3Sdk";

// Stores a 32-bit value under the current user's key path, as an earlier
// run of an application would have.
inline void storeValue(const std::string& path, const char* name, int32_t value) {
    HKEY key = nullptr;
    char noClass[] = "";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, noClass, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// Dispatches the calling thread's messages until done() holds or ten seconds
// passed.
inline void pumpMessagesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
    }
}

class SessionTest : public ::testing::Test {
  protected:
    // Options of the camera: a still scene without transfer time, paced by
    // the test unless it asks for the sensor's pace.
    static sim::SimulatedCamera::Options stillCamera(
        sim::SimulatedCamera::Pacing pacing = sim::SimulatedCamera::Pacing::Immediate) {
        sim::SimulatedCamera::Options options;
        options.scene = sim::Scene::Kind::Still;
        options.timing = sim::SimulatedCamera::Timing::instant();
        options.pacing = pacing;
        return options;
    }

    void attachCamera(sim::SimulatedCamera::Options options = stillCamera()) {
        camera_.emplace(2, options);
    }
    // Opens the session and forgets the codes that opening queued.
    TavrinCamera open() {
        handle_ = Tavrin_Initialize(nullptr);
        EXPECT_NE(handle_, 0u);
        return handle_;
    }
    // Empties the whole queue: a streaming session pushes 0 for every
    // frame, so codes may wait behind a 0.
    void clearErrors() { takeErrors(); }
    // The queued codes other than 0, newest first; empties the queue.
    std::vector<int32_t> takeErrors() {
        std::vector<int32_t> codes;
        for (int i = 0; i < 20; ++i) {
            if (const int32_t code = Tavrin_GetLastError(handle_); code != 0) {
                codes.push_back(code);
            }
        }
        return codes;
    }
    void TearDown() override {
        if (handle_ != 0) {
            Tavrin_Release(handle_);
        }
    }

    IsolatedEnvironment environment_;
    std::optional<sim::AttachedCamera> camera_;
    TavrinCamera handle_ = 0;
};

// A session on a camera at the sensor's pace, waiting 1 ms for a frame,
// beside an application window of the test's own that outlives it.
class ApplicationSessionTest : public SessionTest {
  protected:
    // Takes the application window (failing when there is none), then
    // opens the session with no codes queued.
    void openBeside(HWND application) {
        application_ = application;
        ASSERT_NE(application_, nullptr);
        attachCamera(stillCamera(sim::SimulatedCamera::Pacing::Sensor));
        open();
        Tavrin_SetWaitTime(handle_, 1);
        clearErrors();
    }
    void TearDown() override {
        SessionTest::TearDown();
        handle_ = 0;
        DestroyWindow(application_);
    }

    HWND application_ = nullptr;
};

}  // namespace tavrin::testing
