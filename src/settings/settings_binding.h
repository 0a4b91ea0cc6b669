// Which parameter of the session each stored setting is: one table per
// settings group, read by the loads and the saves alike.
#pragma once

#include "settings/camera_parameters.h"
#include "settings/settings_groups.h"

namespace tavrin::settings {

// Copies a loaded group into the parameters, and the parameters into a group
// to be saved.
void toParameters(const FilterGroup& group, CameraParameters& parameters);
void toParameters(const GrayGroup& group, CameraParameters& parameters);
void toParameters(const AnalogGroup& group, CameraParameters& parameters);
FilterGroup filterGroupOf(const CameraParameters& parameters);
GrayGroup grayGroupOf(const CameraParameters& parameters);
AnalogGroup analogGroupOf(const CameraParameters& parameters);

}  // namespace tavrin::settings
