#include "sim/camera_registration.h"

#include <cstdio>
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
    platform::setSimulatedCameraFactory([]() -> std::shared_ptr<platform::BlockDevice> {
        auto camera = std::make_shared<SimulatedCamera>(optionsFromEnvironment());
        if (!camera->sceneError().empty()) {
            // The variable was set by a person starting an application: tell
            // them why the camera shows the still scene instead.
            std::fprintf(stderr, "TAVRIN_SIM_SCENE: %s; showing the still scene\n",
                         camera->sceneError().c_str());
        }
        return camera;
    });
}

}  // namespace tavrin::sim
