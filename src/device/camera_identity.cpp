/*
 * Builds a camera name from the base device name, an underscore and the number padded to two
 * digits, cut to 31 characters by the buffer.
 */
#include "device/camera_identity.h"

#include <cstdio>

namespace tavrin::device {

std::string cameraName(int number) {
    char name[32];
    std::snprintf(name, sizeof(name), "%s_%02d", kBaseDeviceName, number);
    return name;
}

}  // namespace tavrin::device
