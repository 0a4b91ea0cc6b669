// An open camera session for one subcommand: opened on construction,
// released on destruction, with the plain explanation a user needs when no
// camera is attached.
#pragma once

#include <cstdint>

#include "TavrinSdk.h"
#include "cli_command.h"

namespace tavrin::cli {

class CameraConnection {
  public:
    // notifyWindow (may be null) receives the SDK's error notifications.
    explicit CameraConnection(const Invocation& invocation, HWND notifyWindow = nullptr);
    ~CameraConnection();
    CameraConnection(const CameraConnection&) = delete;
    CameraConnection& operator=(const CameraConnection&) = delete;

    TavrinCamera handle() const { return camera_; }
    // Cameras found when the session was opened.
    int cameraCount() const { return cameraCount_; }
    // True when the session is open on the camera asked for; otherwise the
    // reason has been printed to stderr.
    bool ready() const { return ready_; }
    // The exit status of a subcommand whose connection is not ready: failed
    // when no session could be opened, no camera when none answered.
    int failureStatus() const { return camera_ == 0 ? kExitFailed : kExitNoCamera; }

  private:
    TavrinCamera camera_ = 0;
    int cameraCount_ = 0;
    bool ready_ = false;
};

// Prints what to do when no camera answers; simulated says whether
// simulated cameras were already in use.
void explainNoCamera(bool simulated);

}  // namespace tavrin::cli
