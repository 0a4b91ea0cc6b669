// Saving the session's last frame as a still-image file.
#include <cstring>

#include "fileio/still_image.h"
#include "imaging/image_buffer.h"
#include "platform/core/text_conversion.h"
#include "session/camera_session.h"

namespace tavrin::session {

namespace {

// Bytes of the narrow name a wide name converts into, terminator included.
constexpr int kNarrowNameBytes = 1024;

}  // namespace

// The image is copied under the frame lock and written from the copy, so the
// capture thread never changes it mid-file and never waits for the disk.
int CameraSession::saveImage(const char* name, int32_t fileType) {
    if (!device_ || name == nullptr) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    if (!fileio::isStillFileType(fileType)) {
        return 0;  // no such file type: nothing to report about the camera
    }
    bool produced = false;
    imaging::ImageBuffer copy;
    withOutputImage([&](const imaging::ImageBuffer* output) {
        if (output == nullptr) {
            return;
        }
        produced = true;
        if (copy.CreateLike(*output)) {
            std::memcpy(copy.pixels(), output->pixels(), output->byteSize());
        }
    });
    if (!produced) {
        // No frame was taken since the buffers were prepared: nothing to save.
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    return fileio::saveStillImage(name, copy.empty() ? nullptr : &copy, fileType) ? 1 : 0;
}

int CameraSession::saveImageW(const WCHAR* name, int32_t fileType) {
    char narrow[kNarrowNameBytes];
    if (WideCharToMultiByte(CP_THREAD_ACP, 0, name, -1, narrow, kNarrowNameBytes, nullptr,
                            nullptr) == 0) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    return saveImage(narrow, fileType);
}

}  // namespace tavrin::session
