// Which parameter of the session each stored setting is: one table per
// settings group, read by the loads and the saves alike.
#pragma once

#include "settings/camera_parameters.h"
#include "settings/settings_groups.h"

namespace tavrin::session {

// Copies a loaded group into the parameters, and the parameters into a group
// to be saved.
void toParameters(const settings::FilterGroup& group, settings::CameraParameters& parameters);
void toParameters(const settings::GrayGroup& group, settings::CameraParameters& parameters);
void toParameters(const settings::AnalogGroup& group, settings::CameraParameters& parameters);
settings::FilterGroup filterGroupOf(const settings::CameraParameters& parameters);
settings::GrayGroup grayGroupOf(const settings::CameraParameters& parameters);
settings::AnalogGroup analogGroupOf(const settings::CameraParameters& parameters);

}  // namespace tavrin::session
