/*
 * Opens an SDK session for one subcommand and decides whether it is usable. It opens the session,
 * counts devices and selects the requested index, and ready_ is set only if every step passes. A
 * failing step prints its reason to stderr and returns early, leaving camera_ and cameraCount_ as
 * far as they got. failureStatus later reads those fields to pick the exit status, and the
 * destructor releases any session that was opened.
 */
#include "camera_connection.h"

#include <cstdio>
#include <cstdlib>

namespace tavrin::cli {

namespace {

// Simulated cameras stand at drive 2, as an attached camera usually does.
constexpr char kSimulatedDrives[] = "2";

int countCameras(TavrinCamera camera) {
    char names[TAVRIN_NAME_LIST_ENTRIES][TAVRIN_NAME_CHARS];
    return Tavrin_EnumDevice(camera, names);
}

}  // namespace

void explainNoCamera(bool simulated) {
    if (simulated) {
        std::fprintf(stderr, "No camera found, not even the simulated one.\n");
        return;
    }
    std::fprintf(stderr,
                 "No camera found: no 730QV camera answers on drives 1 to 4.\n"
                 "To try the SDK without hardware, add --sim to use a simulated camera,\n"
                 "for example: tavrin --sim info\n");
}

CameraConnection::CameraConnection(const Invocation& invocation, HWND notifyWindow) {
    if (invocation.simulated) {
        // This runs before Tavrin_Initialize, so the session opens with the variable already set;
        // the final argument overwrites any earlier value.
        setenv("TAVRIN_SIM_CAMERAS", kSimulatedDrives, 1);
    }
    camera_ = Tavrin_Initialize(notifyWindow);
    if (camera_ == 0) {
        std::fprintf(stderr, "The camera session could not be opened.\n");
        return;
    }
    cameraCount_ = countCameras(camera_);
    if (cameraCount_ == 0) {
        explainNoCamera(invocation.simulated);
        return;
    }
    // Index 0 makes no selection call and leaves whichever device the session opened on.
    if (invocation.cameraIndex != 0 && !Tavrin_SetDeviceNumber(camera_, invocation.cameraIndex)) {
        std::fprintf(stderr, "Camera %d cannot be opened (%d found).\n", invocation.cameraIndex,
                     cameraCount_);
        return;
    }
    ready_ = true;
}

CameraConnection::~CameraConnection() {
    if (camera_ != 0) {
        Tavrin_Release(camera_);
    }
}

}  // namespace tavrin::cli
