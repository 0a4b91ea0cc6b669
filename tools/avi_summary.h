// What the header of a recorded AVI file says: whether the recording was
// finished (the RIFF size matches the file and frames are counted), how many
// frames it holds and at what rate.
//
//   0    "RIFF" size "AVI "      size = file length - 8 once finished
//   24   "avih" 56               main header:
//   32     microseconds per frame
//   48     total frames
//   64     width, 68 height
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::cli {

struct AviSummary {
    uint64_t fileBytes = 0;
    bool finished = false;  // sizes and frame count written
    uint32_t frames = 0;
    uint32_t microsecondsPerFrame = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    double framesPerSecond() const {
        return microsecondsPerFrame == 0 ? 0.0 : 1e6 / microsecondsPerFrame;
    }
    // Time the frames cover at the recorded rate, in seconds.
    double seconds() const { return frames * (microsecondsPerFrame / 1e6); }
};

// The summary of the AVI file at path; nothing when the file cannot be read
// or does not begin like an AVI file.
std::optional<AviSummary> readAviSummary(const std::string& path);

}  // namespace tavrin::cli
