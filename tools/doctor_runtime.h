// The runtime checks of `tavrin doctor`: the SDK's library and display
// module, the display, and a one-second stream from a simulated camera.
#pragma once

#include <string>

#include "doctor_host.h"
#include "doctor_report.h"

namespace tavrin::cli {

// The sensor's pace: one frame every 6.825 ms.
constexpr double kExpectedFrameRate = 146.5;

void checkLibrary(DoctorReport& report);
void checkDisplay(const DoctorHost& host, DoctorReport& report);
// Streams for a second from a simulated camera, with settings in a file of
// its own and no host disks: must come before any other camera session of
// the process.
void checkSimulatedStream(DoctorReport& report);

// The unix socket an X display name ":1", ":1.0" or "unix:1" stands for;
// empty for a display on another host or a name that does not parse.
std::string xSocketPath(const std::string& display);

}  // namespace tavrin::cli
