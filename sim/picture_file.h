// Reading a PNG or JPEG picture into 8-bit R, G, B samples, for the
// simulated camera's picture scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::sim {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes, R, G, B, top row first
};

// Reads the file at path, recognised by its signature as PNG or JPEG. Gray,
// palette and 16-bit pictures come out as 8-bit R, G, B; transparency is
// dropped. On failure returns false, leaves picture untouched and puts a
// reason into error (when given).
bool readPictureFile(const std::string& path, RgbPicture& picture, std::string* error);

}  // namespace tavrin::sim
