/*
 * Gives each SDK error code its text and tells which codes end a stream. It also drains the SDK's
 * per-camera error queue into a list of codes and formats such lists for element messages.
 */
#include "sdk_errors.h"

namespace tavrin::gstreamer {

namespace {

// The error queue keeps this many codes; reading them all empties it.
constexpr int kErrorQueueDepth = 20;

}  // namespace

const char* errorMeaning(int32_t code) {
    switch (code) {
        case TAVRIN_OK:
            return "no error";
        case TAVRIN_ERR_NOT_READY:
            return "the camera is not ready for the operation";
        case TAVRIN_ERR_SELECT_CAMERA:
            return "camera selection failed";
        case TAVRIN_ERR_THREAD:
            return "a session thread could not be created";
        case TAVRIN_ERR_WINDOW:
            return "the preview window could not be created";
        case TAVRIN_ERR_MEMORY:
            return "memory or buffer problem";
        case TAVRIN_ERR_DEVICE_COMMAND:
            return "a device command failed";
        case TAVRIN_ERR_GEOMETRY:
            return "frame geometry out of range";
        case TAVRIN_ERR_ACQUISITION:
            return "frame acquisition failed";
        case TAVRIN_ERR_INVALID_ARGUMENT:
            return "invalid argument";
        case TAVRIN_ERR_NOT_SUPPORTED:
            return "operation not supported by this camera";
        case TAVRIN_ERR_SETTINGS:
            return "settings or file could not be read or created";
        default:
            // Any code not listed, including negative or new ones, gets this text.
            return "unknown error";
    }
}

bool endsStream(int32_t code) {
    switch (code) {
        case TAVRIN_ERR_SELECT_CAMERA:
        case TAVRIN_ERR_THREAD:
        case TAVRIN_ERR_WINDOW:
        case TAVRIN_ERR_MEMORY:
        case TAVRIN_ERR_DEVICE_COMMAND:
        case TAVRIN_ERR_ACQUISITION:
            return true;
        // All other codes, TAVRIN_OK and unknown ones included, leave the stream running.
        default:
            return false;
    }
}

std::vector<int32_t> takeErrorCodes(TavrinCamera camera) {
    // An empty queue and a frame's code 0 both read as 0, so the whole
    // queue is read rather than stopping at the first 0.
    std::vector<int32_t> codes;
    // Tavrin_GetLastError is always called kErrorQueueDepth times, whether or not codes remain.
    for (int taken = 0; taken < kErrorQueueDepth; ++taken) {
        if (const int32_t code = Tavrin_GetLastError(camera); code != TAVRIN_OK) {
            codes.push_back(code);
        }
    }
    return codes;
}

std::string describeCodes(const std::vector<int32_t>& codes) {
    if (codes.empty()) {
        return "no error code";
    }
    std::string text;
    for (const int32_t code : codes) {
        // The separator goes before every code but the first, so one code gives "code N (text)"
        // with no comma.
        if (!text.empty()) {
            text += ", ";
        }
        text += "code " + std::to_string(code) + " (" + errorMeaning(code) + ")";
    }
    return text;
}

}  // namespace tavrin::gstreamer
