// Timed AVI recordings on the record thread.
#include <string>

#include "fileio/recording_loop.h"
#include "platform/core/text_conversion.h"
#include "session/camera_session.h"

namespace tavrin::session {

namespace {

// The narrow buffer's size, terminator included. A name whose conversion does not fit makes
// WideCharToMultiByte return 0, and recordW reports a file error.
constexpr int kWideNameBytes = 1024;

}  // namespace

int CameraSession::record(const char* name, uint32_t durationMs, int32_t showWindow) {
    std::lock_guard lifecycle(lifecycleLock_);
    if (name == nullptr || name[0] == '\0') {
        push(TAVRIN_ERR_INVALID_ARGUMENT);
        return 0;
    }
    // One writer, one recording: a second recording would share the file.
    if (recording_.load()) {
        push(TAVRIN_ERR_NOT_READY);
        return 0;
    }
    // Clears any per-frame callback before streaming starts; the window is made only when
    // showWindow is nonzero.
    setCallback(nullptr, nullptr, 0, 0);
    if (showWindow != 0 && !createPreviewWindow()) {
        return 0;
    }
    if (startPreviewLocked() == 0) {
        closeLocked();
        return 0;
    }
    // The size stays 0 x 0 when nothing is published yet. It is read under the frame lock because
    // the capture thread may publish meanwhile.
    int32_t width = 0;
    int32_t height = 0;
    {
        std::lock_guard lock(frameLock_);
        if (const imaging::ImageBuffer* output = publishedOutput()) {
            width = output->width();
            height = output->height();
        }
    }
    // The file is opened only after streaming has started. Each failure from here on closes the
    // session again before returning.
    if (!aviWriter_.open(name, width, height)) {
        closeLocked();
        push(TAVRIN_ERR_FILE);
        return 0;
    }
    if (!startRecordThread(durationMs)) {
        aviWriter_.reset();  // the file is closed as a complete recording of no frames
        closeLocked();
        push(TAVRIN_ERR_THREAD);
        return 0;
    }
    return 1;
}

int CameraSession::recordW(const WCHAR* name, uint32_t durationMs, int32_t showWindow) {
    char narrow[kWideNameBytes];
    if (name == nullptr || WideCharToMultiByte(CP_THREAD_ACP, 0, name, -1, narrow, kWideNameBytes,
                                               nullptr, nullptr) == 0) {
        push(TAVRIN_ERR_FILE);
        return 0;
    }
    return record(narrow, durationMs, showWindow);
}

bool CameraSession::startRecordThread(uint32_t durationMs) {
    recordThread_.join();  // a recording that ended by itself left its thread
    // Both flags are set before the thread starts, so its first keepRecording check already sees
    // true.
    newFrame_ = false;
    recording_ = true;
    const bool started = recordThread_.start([this, durationMs] { recordingLoop(durationMs); });
    // A failed start clears recording_ again, so a later record is not refused as busy.
    if (!started) {
        recording_ = false;
    }
    return started;
}

void CameraSession::recordingLoop(uint32_t durationMs) {
    fileio::RecordingSource source;
    source.keepRecording = [this] { return recording_.load(); };
    source.takeNewFrame = [this] { return takeNewFrame(); };
    source.withOutputImage =
        [this](const std::function<void(const imaging::ImageBuffer*)>& reader) {
            withOutputImage(reader);
        };
    const fileio::RecordingResult result = fileio::runRecordingLoop(aviWriter_, source, durationMs);
    // A failed write and a file left unfinalised are both pushed as a file error, from the record
    // thread.
    if (result.end == fileio::RecordingEnd::WriteFailed || !result.finalised) {
        push(TAVRIN_ERR_FILE);
    }
    // Cleared last, so record refuses a new recording until this file is done. The thread itself
    // is joined by the next startRecordThread.
    recording_ = false;
}

}  // namespace tavrin::session
