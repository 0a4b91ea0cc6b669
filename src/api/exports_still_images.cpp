// Exports that save the session's current image as a still-image file.
#include <cstring>

#include "TavrinSdk.h"
#include "api/call_frame.h"
#include "fileio/still_image.h"
#include "imaging/image_buffer.h"
#include "platform/text_conversion.h"

using tavrin::api::withSession;
using tavrin::session::CameraSession;

namespace {

// Bytes of the narrow name a wide name converts into, terminator included.
constexpr int kNarrowNameBytes = 1024;

// Saves the output image of the session's last frame. The image is copied
// under the session's frame lock and written from the copy, so the capture
// thread never changes it mid-file and never waits for the disk.
int32_t saveImage(CameraSession& session, const char* name, int32_t fileType) {
    if (session.device() == nullptr || name == nullptr) {
        session.push(tavrin::session::kNotReady);
        return 0;
    }
    if (!tavrin::fileio::isStillFileType(fileType)) {
        return 0;  // no such file type: nothing to report about the camera
    }
    bool produced = false;
    tavrin::imaging::ImageBuffer copy;
    session.withOutputImage([&](const tavrin::imaging::ImageBuffer* output) {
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
        session.push(tavrin::session::kNotReady);
        return 0;
    }
    return tavrin::fileio::saveStillImage(name, copy.empty() ? nullptr : &copy, fileType) ? 1 : 0;
}

}  // namespace

int32_t Tavrin_SaveImage(TavrinCamera camera, const char* name, int32_t fileType) {
    return withSession(camera, 0,
                       [=](CameraSession& session) { return saveImage(session, name, fileType); });
}

int32_t Tavrin_SaveImageW(TavrinCamera camera, const WCHAR* name, int32_t fileType) {
    return withSession(camera, 0, [=](CameraSession& session) {
        char narrow[kNarrowNameBytes];
        if (WideCharToMultiByte(CP_THREAD_ACP, 0, name, -1, narrow, kNarrowNameBytes, nullptr,
                                nullptr) == 0) {
            session.push(tavrin::session::kNotReady);
            return 0;
        }
        return saveImage(session, narrow, fileType);
    });
}
