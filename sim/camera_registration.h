// How applications that know nothing of the simulated camera get one: the
// drive table creates simulated cameras at the drive numbers listed in
// TAVRIN_SIM_CAMERAS ("2" or "2,4") through the factory registered here.
//
// TAVRIN_SIM_SCENE picks what those cameras show: "moving" (the default when
// unset or empty), "still", or the path of a PNG or JPEG file. They run at
// the device's own timing. TAVRIN_SIM_UNPLUG_AFTER=N unplugs each of them
// after its N-th frame read, so that a program can try how it meets a camera
// that goes away in the middle of a stream.
#pragma once

#include "sim/simulated_camera.h"

namespace tavrin::sim {

// Registers the factory with the drive table. Safe to call any number of
// times. The library calls it when it starts; drives named before that
// appear as soon as it has.
void registerSimulatedCameraFactory();

// The options that TAVRIN_SIM_SCENE and TAVRIN_SIM_UNPLUG_AFTER ask for.
SimulatedCamera::Options optionsFromEnvironment();

}  // namespace tavrin::sim
