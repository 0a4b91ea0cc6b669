// How applications that know nothing of the simulated camera get one: the
// drive table creates simulated cameras at the drive numbers listed in
// TAVRIN_SIM_CAMERAS ("2" or "2,4") through the factory registered here.
//
// TAVRIN_SIM_SCENE picks what those cameras show: "moving" (the default when
// unset or empty), "still", or the path of a PNG or JPEG file. They run at
// the device's own timing.
#pragma once

#include "sim/simulated_camera.h"

namespace tavrin::sim {

// Registers the factory with the drive table. Safe to call any number of
// times. The drive table calls it itself through the C hook
// tavrin_register_simulated_camera() whenever the simulated camera is part
// of the program; a program linked from the static archive without any use
// of the simulated camera lacks the hook and calls this before the drive
// table is first used.
void registerSimulatedCameraFactory();

// The options that TAVRIN_SIM_SCENE asks for.
SimulatedCamera::Options optionsFromEnvironment();

}  // namespace tavrin::sim
