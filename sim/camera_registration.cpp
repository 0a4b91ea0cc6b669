#include "sim/camera_registration.h"

#include <cstdlib>
#include <string>

#include "platform/storage/drive_table.h"

namespace tavrin::sim {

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
