#include "sim/camera_registration.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/storage/drive_table.h"

namespace tavrin::sim {

namespace {

// A whole number of frames from 1 up; anything else leaves the camera plugged.
uint32_t unplugAfterFrames(const char* text) {
    const std::string_view value = text != nullptr ? text : "";
    uint32_t frames = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
    if (error != std::errc() || end != value.data() + value.size()) {
        return 0;
    }
    return frames;
}

}  // namespace

SimulatedCamera::Options optionsFromEnvironment() {
    SimulatedCamera::Options options;
    const char* scene = std::getenv("TAVRIN_SIM_SCENE");
    const std::string value = scene != nullptr ? scene : "";
    if (value.empty() || value == "moving") {
        options.scene = Scene::Kind::Moving;
    } else if (value == "still") {
        options.scene = Scene::Kind::Still;
    } else {
        options.scene = Scene::Kind::Picture;
        options.picturePath = value;
    }
    options.faults.unplugAfterFrames = unplugAfterFrames(std::getenv("TAVRIN_SIM_UNPLUG_AFTER"));
    return options;
}

void registerSimulatedCameraFactory() {
    // A picture that cannot be read shows the still scene; the library
    // prints nothing into the application's terminal about it.
    platform::setSimulatedCameraFactory([]() -> std::shared_ptr<platform::BlockDevice> {
        return std::make_shared<SimulatedCamera>(optionsFromEnvironment());
    });
}

}  // namespace tavrin::sim
