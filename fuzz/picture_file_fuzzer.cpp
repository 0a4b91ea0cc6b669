// The pictures the simulated camera shows (TAVRIN_SIM_SCENE=file.png or
// .jpg) on arbitrary bytes: reading prints nothing, a failure says why, and
// a picture that reads also scales to the sensor and renders a frame.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output_check.h"
#include "sim/picture_file.h"
#include "sim/scene.h"

namespace {

// One file reused for every input, removed when the fuzzer exits.
class InputFile {
  public:
    InputFile() {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") +
                "/picture-fuzz-" + std::to_string(::getpid());
    }
    ~InputFile() { std::remove(path_.c_str()); }
    const std::string& write(const uint8_t* data, size_t size) {
        FILE* file = std::fopen(path_.c_str(), "wb");
        if (file != nullptr) {
            if (size != 0) {
                std::fwrite(data, 1, size, file);
            }
            std::fclose(file);
        }
        return path_;
    }

  private:
    std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrin::sim;
    static InputFile input;
    RgbPicture picture;
    std::string error;
    bool read = false;
    {
        const tavrin::fuzz::OutputCheck quiet;
        read = readPictureFile(input.write(data, size), picture, &error);
    }
    if (!read) {
        if (error.empty()) {
            __builtin_trap();  // a failure must say why
        }
        return 0;
    }
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != size_t(picture.width) * size_t(picture.height) * 3) {
        __builtin_trap();
    }
    const Scene scene = Scene::picture(picture);
    static std::vector<uint8_t> frame(kFrameReadLength);
    scene.render(1, 0x100, 3, frame.data());
    return 0;
}
