// A second application on the camera, for the tests of one program per
// camera. It uses the library as any application does, through
// TAVRIN_DRIVES.
//
//   camera_client select        selects camera 0; exit status 0 when it was
//                               selected, else 3 with the code it got on stdout
//   camera_client hold READY    selects camera 0 and streams, creates the file
//                               READY once frames arrive, then streams until
//                               it is killed
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "TavrinSdk.h"

namespace {

int selectCamera(TavrinCamera camera) {
    if (Tavrin_SetDeviceNumber(camera, 0) == 1) {
        return 0;
    }
    std::printf("%d\n", Tavrin_GetLastError(camera));
    return 3;
}

int holdCamera(TavrinCamera camera, const char* readyFile) {
    if (selectCamera(camera) != 0 || Tavrin_SetColorMode(camera, 24) != 1 ||
        Tavrin_StartPreview(camera) != 1) {
        return 3;
    }
    std::vector<unsigned char> frame(656 * 494 * 3);
    const auto size = static_cast<int32_t>(frame.size());
    while (Tavrin_GetImage(camera, frame.data(), size, 1) != 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (FILE* ready = std::fopen(readyFile, "w")) {
        std::fclose(ready);
    }
    for (;;) {
        Tavrin_GetImage(camera, frame.data(), size, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    if (camera == 0) {
        return 1;
    }
    int status = 2;
    if (argc == 2 && std::strcmp(argv[1], "select") == 0) {
        status = selectCamera(camera);
    } else if (argc == 3 && std::strcmp(argv[1], "hold") == 0) {
        status = holdCamera(camera, argv[2]);
    }
    Tavrin_Release(camera);
    return status;
}
