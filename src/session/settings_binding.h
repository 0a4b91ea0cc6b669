// Which parameter of the session each stored setting is: one table per
// settings group, read by the loads and the saves alike.
#pragma once

#include "device/camera_parameters.h"
#include "settings/settings_groups.h"

namespace tavrin::session {

// Copies a loaded group into the parameters, and the parameters into a group
// to be saved.
void toParameters(const settings::FilterGroup& group, device::CameraParameters& parameters);
void toParameters(const settings::GrayGroup& group, device::CameraParameters& parameters);
void toParameters(const settings::AnalogGroup& group, device::CameraParameters& parameters);
settings::FilterGroup filterGroupOf(const device::CameraParameters& parameters);
settings::GrayGroup grayGroupOf(const device::CameraParameters& parameters);
settings::AnalogGroup analogGroupOf(const device::CameraParameters& parameters);

}  // namespace tavrin::session
