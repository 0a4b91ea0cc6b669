// Counting the cameras of one model in the operating system's list of disks,
// HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Services\Disk\Enum": a value
// "Count" and one text value per disk named "0", "1", ...
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin::device {

// True when a disk description names a camera of the model: it holds
// "KORVEL", "USB3.0" and model, and not "DS" (case-sensitive).
bool describesCamera(std::string_view description, std::string_view model);

// The number of disk descriptions that name a camera of the model; 0 when
// the key or its count cannot be read. Unreadable values are skipped.
int32_t countCamerasInRegistry(std::string_view model);

}  // namespace tavrin::device
