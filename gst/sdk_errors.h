// What the SDK's error codes mean to a pipeline: the text of each code, and
// which codes leave the camera unable to deliver frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TavrinSdk.h"

namespace tavrin::gstreamer {

// The meaning of an error code, as the SDK's documentation words it.
const char* errorMeaning(int32_t code);

// True for the codes after which no frame can come (the camera cannot be
// selected, started or read, or the session has no thread, window or memory
// for the stream); the others (a refused value, an unsupported call) leave
// the stream running.
bool endsStream(int32_t code);

// Takes the codes queued for camera, newest first, leaving out the code 0
// that every streamed frame queues.
std::vector<int32_t> takeErrorCodes(TavrinCamera camera);

// "code 6 (a device command failed), code 8 (frame acquisition failed)", or
// "no error code" when codes is empty.
std::string describeCodes(const std::vector<int32_t>& codes);

}  // namespace tavrin::gstreamer
