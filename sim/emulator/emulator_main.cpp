// tavrin-camera-emulator: the simulated camera in a process of its own,
// reached through a file that behaves like the camera's disk. See
// emulator_options.h for the command line and camera_file_system.h for the
// file.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/emulator/camera_file_system.h"
#include "sim/emulator/emulator_options.h"

int main(int argc, char** argv) {
    using namespace tavrin::sim;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const auto options = parseEmulatorOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "tavrin-camera-emulator: %s\n%s", error.c_str(),
                     emulatorUsage().c_str());
        return 2;
    }
    auto camera = std::make_shared<SimulatedCamera>(options->camera);
    if (!camera->sceneError().empty()) {
        std::fprintf(stderr, "tavrin-camera-emulator: %s; showing the still scene\n",
                     camera->sceneError().c_str());
    }
    return serveCamera(options->mountPoint, std::move(camera));
}
