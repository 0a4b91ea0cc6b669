// The command line of tavrin-camera-emulator:
//
//   tavrin-camera-emulator [--scene moving|still|PICTURE] [--fail-every K]
//                          [--silent-after N] [--unplug-after N] MOUNTPOINT
//
// --scene         what the camera shows (a PNG or JPEG path for a picture)
// --fail-every    every K-th transfer fails, as on a bad cable
// --silent-after  after N frame reads no frame is ever announced again
// --unplug-after  after N frame reads the camera is unplugged
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/simulated_camera.h"

namespace tavrin::sim {

struct EmulatorOptions {
    std::string mountPoint;
    SimulatedCamera::Options camera;
};

// The options, or nothing with the reason in error.
std::optional<EmulatorOptions> parseEmulatorOptions(const std::vector<std::string>& arguments,
                                                    std::string& error);

// The usage text printed for a wrong command line.
std::string emulatorUsage();

}  // namespace tavrin::sim
