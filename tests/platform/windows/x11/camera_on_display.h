// A camera session against a simulated camera, for the tests that show its
// preview on the test's X server.
#pragma once

#include <optional>

#include "TavrinSdk.h"
#include "api/handle_table.h"
#include "session/camera_session.h"
#include "sim/simulated_camera.h"
#include "support/isolated_environment.h"

namespace tavrin::testing {

class CameraOnDisplay {
  public:
    explicit CameraOnDisplay(sim::Scene::Kind scene = sim::Scene::Kind::Still) {
        sim::SimulatedCamera::Options options;
        options.scene = scene;
        options.timing = sim::SimulatedCamera::Timing::instant();
        camera_.emplace(2, options);
        handle_ = Tavrin_Initialize(nullptr);
        if (handle_ != 0) {
            Tavrin_SetColorMode(handle_, 24);
        }
    }
    ~CameraOnDisplay() {
        if (handle_ != 0) {
            Tavrin_Release(handle_);
        }
    }
    CameraOnDisplay(const CameraOnDisplay&) = delete;
    CameraOnDisplay& operator=(const CameraOnDisplay&) = delete;

    TavrinCamera handle() const { return handle_; }
    HWND previewWindow() const { return api::lookupSession(handle_)->previewWindow(); }
    // Releases the session now; true when Tavrin_Release returned 1.
    bool release() {
        const bool released = Tavrin_Release(handle_) == 1;
        handle_ = 0;
        return released;
    }

  private:
    IsolatedEnvironment environment_;
    std::optional<sim::AttachedCamera> camera_;
    TavrinCamera handle_ = 0;
};

}  // namespace tavrin::testing
